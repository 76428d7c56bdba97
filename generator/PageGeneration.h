#pragma once
// The page generation on the filings window object: the page request with the picture, the page
// and its result files written from the reply, and the generator's log line. The window's
// members carry the parameters (FChatApiKey, FModelName, FOutputFolder, FPageKind, FLogMemo) and
// the results (FGeneratedSql and the four field members).
#include "chat/ChatSettings.h"

#include <QString>

class TChatGPT;

class PageGeneration {
  public:
    // The reply and answer files go to programFolder + "output/".
    PageGeneration(TChatGPT& window, ChatSettings chat, QString programFolder);

    // Writes the page of the picture and keeps the reply and the answer in "output/"; true when
    // the three files are written and the five result members hold the new values.
    bool GeneratePageFromImage(const QString& imagePath, const QString& promptText,
                               const QString& templatePath, const QString& tableName);

    // The service's reply text, or an error text that begins with "[ERROR]" or "[Chat Error]".
    // The key it sends becomes the report run's bearer key too (FReportApiKey).
    // Throws plat::Exception when the picture or the template cannot be read, and when the
    // exchange fails or times out.
    QString RequestPageFromImage(const QString& imagePath, const QString& promptText,
                                 const QString& templatePath, const QString& tableName);
    // "data:" + media type + ";base64," + the file's Base64; empty text for an empty file. Throws
    // plat::FileOpenError when the file cannot be read.
    QString ImageFileToDataUrl(const QString& imagePath);

    // One line of the generator's log: waiting window messages first, then "hh:nn:ss", two blanks
    // and the text in the log memo, the text alone in the window's status bar. Never throws.
    void WriteGeneratorLog(const QString& text);

  private:
    TChatGPT& window_;
    ChatSettings chat_;
    QString programFolder_;
};
