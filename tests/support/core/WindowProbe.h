#pragma once
// The tests of the main window look at what it built through this one friend.
#include "shell/MainWindow.h"

class WindowProbe {
  public:
    static ProgramOwners& owners(TForm1& form) { return *form.owners_; }
    static const ProgramSettings& settings(TForm1& form) { return form.settings_; }
    static plat::ProfileFile* ini(TForm1& form) { return form.FIni.get(); }
    static const QString& promptText(TForm1& form) { return form.PromptText; }
    static const QString& mailPass(TForm1& form) { return form.FMailPass; }
    static const QString& mailPort(TForm1& form) { return form.FMailPort; }
    static plat::TrayIcon* trayIcon(TForm1& form) { return form.FTrayIcon; }
    static HttpServerComponent& httpServer(TForm1& form) { return form.IdHTTPServer1; }
};
