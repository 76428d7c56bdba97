#pragma once
// The compliance review: the review button (and the page bridge's FendrelFile), the review of
// one text file into a result file, and the review request to the chat-completion service. The
// program's composition (ProgramOwners) builds it on the window's ReviewWindow, the shared chat
// client, the token list and the script's waiting step.
#include "chat/ChatCompletionClient.h"
#include "core/TokenList.h"
#include "core/WaitingStep.h"
#include "review/ReviewWindow.h"

#include <QString>

// What one review request gives: the text kept as the result, and why it is no answer (empty
// when it is the model's answer).
struct FendrelOutcome {
    QString text;
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

class ComplianceReview {
  public:
    // The answer's tokens go to tokens and its reply to the chat log folder (chatLogFolder);
    // step is the script step a page's review holds. programFolder and chatLogFolder end with
    // "/"; model is the ChatGPT model setting (blank: the default).
    ComplianceReview(ReviewWindow& window, ChatCompletionClient& client, TokenList& tokens, WaitingStep& step,
                     QString programFolder, QString chatLogFolder, QString model);

    // The review button's click: reviews output/text.txt after the user confirms. Lets a file
    // error of the copy or the deletion escape once the window is reset (the caller shows it).
    void BtnRecv1Click();
    // The page bridge's FendrelFile: marks the step as waiting and runs the review of the button.
    // Throws plat::Exception with the reason when there was no input or the review failed, so
    // the page's call answers false; a declined review is no failure.
    void FendrelFile();

    // Reviews path1 into path2 with the prompt file (empty: "prompt1.txt"; a relative name is
    // looked up in the program folder) and shows the result in Memo2; answers a one-line JSON
    // object whose "ok" says whether the review produced an answer and wrote it.
    QString RunFendrelFile(const QString& path1, const QString& path2, const QString& promptName);

    // Sends the prompt and the review text to the chat-completion service; every outcome is a
    // text meant for the user, and failure says when it is not the model's answer.
    FendrelOutcome CallChatGPTForFendrel(const QString& promptText, const QString& reviewText);

  private:
    // The review of the button; the failure's reason, empty when it succeeded or was declined.
    // Without an input file the waiting step is released only when releaseWithoutInput is set.
    QString RunReview(bool releaseWithoutInput);

    ReviewWindow& window_;
    ChatCompletionClient& client_;
    TokenList& tokens_;
    WaitingStep& step_;
    QString programFolder_;
    QString chatLogFolder_;
    QString model_;
};
