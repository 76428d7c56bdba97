#pragma once
// The page generation on the filings window object: the page request with the picture, and the
// page and its result files written from the reply. The window's GeneratorExchange carries the
// parameters (FChatApiKey, FModelName, FOutputFolder, FPageKind) and the results (FGeneratedSql
// and the four field members); its log lines go through the window (WriteGeneratorLog).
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
    // The key it sends becomes the report run's bearer key too (AdoptPageRequestKey).
    // Throws plat::Exception when the picture or the template cannot be read, and when the
    // exchange fails or times out.
    QString RequestPageFromImage(const QString& imagePath, const QString& promptText,
                                 const QString& templatePath, const QString& tableName);
    // "data:" + media type + ";base64," + the file's Base64; empty text for an empty file. Throws
    // plat::FileOpenError when the file cannot be read.
    QString ImageFileToDataUrl(const QString& imagePath);

  private:
    struct ReplyFiles {
        QString reply;  // the reply text
        QString answer; // the model's answer
    };
    // Writes the reply and the answer into "output/" under one stamp. Throws plat::Exception.
    ReplyFiles SaveReplyFiles(const QString& reply, const QString& answer);
    // Takes the results out of the answer object into the window's GeneratorExchange and writes
    // the page of the kind; the page's path. Throws plat::Exception (no page of another kind).
    QString WritePage(const QString& answer, const QString& tableName);
    // The generator's log line, on the window.
    void WriteGeneratorLog(const QString& text);

    TChatGPT& window_;
    ChatSettings chat_;
    QString programFolder_;
};
