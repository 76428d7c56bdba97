#pragma once
// The tests of the composition reach its owners through this one friend.
#include "shell/ProgramOwners.h"

class OwnersProbe {
  public:
    static const ProgramFolders& folders(ProgramOwners& o) { return o.folders; }
    static const ProgramSettings& settings(ProgramOwners& o) { return o.settings; }
    static DevToolsConnection& cdp(ProgramOwners& o) { return o.cdp; }
    static BrowserProcess& browser(ProgramOwners& o) { return o.browser; }
    static TokenList& tokens(ProgramOwners& o) { return o.tokens; }
    static NetworkMonitor& network(ProgramOwners& o) { return o.network; }
    static PageFrames& frames(ProgramOwners& o) { return o.frames; }
    static PageSession& page(ProgramOwners& o) { return o.page; }
    static CaptureQueue& captures(ProgramOwners& o) { return o.captures; }
    static BrowserSession& browserSession(ProgramOwners& o) { return o.browserSession; }
    static PdfCommands& pdf(ProgramOwners& o) { return o.pdf; }
    static MessageRouter& router(ProgramOwners& o) { return o.router; }
    static plat::desktop::Desktop& desktop(ProgramOwners& o) { return o.desktop; }
    static plat::MySqlConnection& SQLConnection(ProgramOwners& o) { return o.SQLConnection; }
    static ChatCompletionClient& chat(ProgramOwners& o) { return o.chat; }
    static ComplianceReview& review(ProgramOwners& o) { return o.review; }
    static SqlChatCall& sqlChat(ProgramOwners& o) { return o.sqlChat; }
    static SqlScriptEngine& sql(ProgramOwners& o) { return o.sql; }
    static NativeCommandInterpreter& natives(ProgramOwners& o) { return o.natives; }
    static PageBridge& bridge(ProgramOwners& o) { return o.bridge; }
    static StepRunner& steps(ProgramOwners& o) { return o.steps; }
    static std::unique_ptr<GeneratorRun>& generator(ProgramOwners& o) { return o.generator; }
};
