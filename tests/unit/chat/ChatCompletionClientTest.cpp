/*
 * Posts chat requests to the fixture's fake service and checks both what arrived there and what
 * the caller got back. A test queues replies with chat.Answer, which are used in order, sets the
 * headers with InitChatHeadersOnce and then posts. PostChatCompletion returns the body or raises
 * plat::Exception, while Exchange reports status, body or failure in a ChatExchange and leaves the
 * judgement to its caller. Client() builds the shared client on first use, so settings and apiKey
 * have to be changed before that call. Tests that need another address, cancel check or run build
 * a client of their own.
 */
#include "platform/ui/BusyCursor.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PaintProbe.h"
#include "tests/support/QtApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/unit/chat/ChatFixture.h"

#include <QApplication>
#include <QWidget>

using testsupport::ChatReply;
using testsupport::HeaderValues;

namespace {

class ChatCompletionClientTest : public ChatFixture {
  protected:
    // Posts through the shared client, so each call uses up the next queued reply and its log
    // lines land in log. A post that succeeds gives the marker text, which no expected status line
    // equals, so a missing exception shows up as a plain mismatch.
    QString Thrown(const QString& body) {
        try {
            Client().PostChatCompletion(body);
        } catch (const plat::Exception& e) {
            return e.message();
        }
        return QStringLiteral("(no exception)");
    }
};

TEST_F(ChatCompletionClientTest, HeadersAreSetOnceAndSentOnEveryCall) {
    chat.Answer(ChatReply::Content(QStringLiteral("一回目")));
    chat.Answer(ChatReply::Content(QStringLiteral("二回目")));
    ChatCompletionClient& client = Client();
    EXPECT_EQ(client.FChatHeadersSet, 0);
    for (int i = 0; i < 2; ++i) {
        // The second round repeats the call on a client whose flag is already 1. If that added the
        // headers again, the one-element lists below would hold two values.
        client.InitChatHeadersOnce();
        EXPECT_EQ(client.FChatHeadersSet, 1);
        client.PostChatCompletion(QStringLiteral("{\"n\":%1}").arg(i));
    }
    const auto requests = chat.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/chat/completions");
        EXPECT_EQ(HeaderValues(request.head, "Content-Type"), QList<QByteArray>{"application/json"});
        EXPECT_EQ(HeaderValues(request.head, "Accept"), QList<QByteArray>{"application/json"});
        EXPECT_EQ(HeaderValues(request.head, "User-Agent"), QList<QByteArray>{"Morvexa/1.0"});
        EXPECT_EQ(HeaderValues(request.head, "Authorization"),
                  QList<QByteArray>{"Bearer " + kRecognisableKey.toUtf8()});
    }
    // The whole heads can be compared because both bodies, {"n":0} and {"n":1}, are seven bytes
    // long, so even the content length agrees.
    EXPECT_EQ(requests[1].head, requests[0].head);
}

TEST_F(ChatCompletionClientTest, KeyWithBlanksIsSentAsStored) {
    // Set before the first Client() call, which hands the key to the client it builds. The two
    // blanks expected after Bearer are the separator and the key's own leading one.
    apiKey = QStringLiteral(" key with blanks ");
    Client().InitChatHeadersOnce();
    Client().PostChatCompletion(QStringLiteral("{}"));
    ASSERT_EQ(chat.Requests().size(), 1u);
    // The raw line, since a header reader trims the value.
    EXPECT_TRUE(chat.Requests()[0].head.contains("\r\nAuthorization: Bearer  key with blanks \r\n"));
}

TEST_F(ChatCompletionClientTest, JapaneseGoesOutAsUtf8AndComesBackWhateverCharsetIsNamed) {
    const QString request = QStringLiteral("{\"content\":\"日本語の依頼\"}");
    // The named charset contradicts the UTF-8 body. A client that obeyed it would turn each of
    // these three-byte characters into three Latin-1 ones, and the text would not be found.
    chat.Answer(ChatReply::Content(QStringLiteral("日本語の回答"), "application/json; charset=iso-8859-1"));
    testsupport::HttpReply withBom = ChatReply::Content(QStringLiteral("BOM付き"));
    withBom.body.prepend("\xEF\xBB\xBF");
    chat.Answer(withBom);
    Client().InitChatHeadersOnce();
    EXPECT_TRUE(Client().PostChatCompletion(request).contains(QStringLiteral("\"日本語の回答\"")));
    const QString second = Client().PostChatCompletion(request);
    // A byte-order mark left in the text would stand before the brace, and a JSON parser may
    // refuse it.
    EXPECT_TRUE(second.startsWith(u'{')) << second.toStdString();
    ASSERT_EQ(chat.Requests().size(), 2u);
    EXPECT_EQ(chat.Requests()[0].body, request.toUtf8()); // no byte-order mark
}

TEST_F(ChatCompletionClientTest, SuccessBodyThatIsNotJsonComesBackUnchanged) {
    // The client passes a success body on without parsing it, so a reply that is not JSON is for
    // the reader of the content to detect.
    chat.Answer(ChatReply::NotJson("<html>oops</html>"));
    Client().InitChatHeadersOnce();
    EXPECT_EQ(Client().PostChatCompletion(QStringLiteral("{}")), QStringLiteral("<html>oops</html>"));
}

TEST_F(ChatCompletionClientTest, ErrorStatusRaisesTheStatusLineAndLogsTheServiceMessageWithoutTheKey) {
    // A service that quotes the key it refused.
    chat.Answer(ChatReply::Error(401, QStringLiteral("Incorrect API key provided: ") + kRecognisableKey));
    chat.Answer(
        ChatReply::Error(500, QStringLiteral("The server had an error"), "server_error", "server_error"));
    Client().InitChatHeadersOnce();
    // The raised text is the status line alone. What the service said goes only to the log, with
    // the key masked, so a caller can show the exception without showing the key.
    EXPECT_EQ(Thrown(QStringLiteral("{}")), QStringLiteral("HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(Thrown(QStringLiteral("{}")), QStringLiteral("HTTP/1.1 500 Internal Server Error"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral(
                          "PostChatCompletion: HTTP/1.1 401 Unauthorized: Incorrect API key provided: ***"));
    EXPECT_EQ(log[1], QStringLiteral(
                          "PostChatCompletion: HTTP/1.1 500 Internal Server Error: The server had an error"));
}

TEST_F(ChatCompletionClientTest, ARedirectRaisesItsStatusLineAndWhereItPoints) {
    chat.Answer(ChatReply::Redirect(302, "/v2/chat/completions"));
    chat.Answer(ChatReply::Redirect(307, ""));
    chat.Answer(ChatReply::Redirect(301, "https://elsewhere.example/v1"));
    Client().InitChatHeadersOnce();
    // The relative target is reported as a full address, joined to the service's base address. The
    // empty one below is reported as missing.
    EXPECT_EQ(Thrown(QStringLiteral("{}")),
              QStringLiteral("HTTP/1.1 302 Found (Location: %1/v2/chat/completions)").arg(chat.baseUrl()));
    EXPECT_EQ(Thrown(QStringLiteral("{}")), QStringLiteral("HTTP/1.1 307 Temporary Redirect (no Location)"));
    // Exchange does not raise for a redirect: the status and target stay readable, and
    // RedirectNote gives the same bracketed text that ends the exception's message, with its
    // leading blank.
    const ChatExchange moved = Client().Exchange(QStringLiteral("{}"));
    EXPECT_EQ(moved.status, 301);
    EXPECT_EQ(moved.location, QStringLiteral("https://elsewhere.example/v1"));
    EXPECT_EQ(moved.RedirectNote(), QStringLiteral(" (Location: https://elsewhere.example/v1)"));
    // Not followed: the request went to the service alone.
    EXPECT_EQ(chat.Requests().size(), 3u);
}

TEST_F(ChatCompletionClientTest, TransportFailuresRaise) {
    // Shorter than the fixture's 5000 ms so that the unanswered post ends soon. It has to be set
    // before Client() builds the client.
    settings.responseTimeoutMs = 400;
    chat.Answer(ChatReply::NeverAnswer());
    Client().InitChatHeadersOnce();
    EXPECT_TRUE(
        Thrown(QStringLiteral("{}")).contains(QStringLiteral("imeout"))); // libcurl's "Timeout was reached"
    // The same client goes on working after the time-out.
    EXPECT_TRUE(Client().PostChatCompletion(QStringLiteral("{}")).contains(QStringLiteral("choices")));

    // Without the CA file nothing vouches for the fake service's certificate, so the connection
    // fails before a request is sent.
    ChatSettings untrusted = settings;
    untrusted.caFile.clear();
    ChatCompletionClient strict(untrusted, apiKey, nullptr);
    strict.InitChatHeadersOnce();
    EXPECT_THROW(strict.PostChatCompletion(QStringLiteral("{}")), plat::Exception);

    ChatSettings refused = settings;
    refused.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::UnusedLoopbackPort());
    ChatCompletionClient nobody(refused, apiKey, nullptr);
    nobody.InitChatHeadersOnce();
    EXPECT_THROW(nobody.PostChatCompletion(QStringLiteral("{}")), plat::Exception);
    // The two are the timed-out post and the one after it; neither the strict client nor the one
    // with the unused port reached the service.
    EXPECT_EQ(chat.Requests().size(), 2u);
}

TEST_F(ChatCompletionClientTest, ExchangeGivesEveryStatusWithItsBodyAndLogsNothing) {
    // The filings report and the page generator read the status themselves.
    const testsupport::HttpReply refused =
        ChatReply::Error(401, QStringLiteral("Incorrect API key provided: ") + kRecognisableKey);
    chat.Answer(refused);
    testsupport::HttpReply created = ChatReply::Content(QStringLiteral("作成"));
    created.status = 201;
    created.reason = "Created";
    created.body.prepend("\xEF\xBB\xBF");
    chat.Answer(created);
    Client().InitChatHeadersOnce();

    const ChatExchange first = Client().Exchange(QStringLiteral("{}"));
    // An error status still counts as a reply: failure stays empty and is kept for exchanges that
    // got no answer.
    EXPECT_TRUE(first.replied);
    EXPECT_TRUE(first.failure.isEmpty());
    EXPECT_EQ(first.status, 401);
    EXPECT_EQ(first.statusLine, QStringLiteral("HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(first.body, refused.body); // as sent: masking is the caller's
    const ChatExchange second = Client().Exchange(QStringLiteral("{}"));
    EXPECT_EQ(second.status, 201);
    // Text() leaves out the byte-order mark put before the body above.
    EXPECT_TRUE(second.Text().startsWith(u'{'));
    // The shared client does have a log function, so the empty log shows that Exchange itself
    // writes nothing, unlike PostChatCompletion.
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ChatCompletionClientTest, AFailedOrCancelledExchangeSaysWhy) {
    ChatSettings refused = settings;
    refused.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::UnusedLoopbackPort());
    ChatCompletionClient nobody(refused, apiKey, nullptr);
    nobody.InitChatHeadersOnce();
    const ChatExchange unreachable = nobody.Exchange(QStringLiteral("{}"));
    EXPECT_FALSE(unreachable.replied);
    EXPECT_FALSE(unreachable.failure.isEmpty());
    // Zero stands for no status, since no reply came; callers have to look at replied first.
    EXPECT_EQ(unreachable.status, 0);

    chat.Answer(ChatReply::NeverAnswer());
    // The check says yes from the first time it is asked, so the post ends as cancelled and not by
    // the 5000 ms time-out.
    ChatCompletionClient closing(settings, apiKey, nullptr, [] { return true; });
    closing.InitChatHeadersOnce();
    const ChatExchange cancelled = closing.Exchange(QStringLiteral("{}"));
    EXPECT_FALSE(cancelled.replied);
    EXPECT_EQ(cancelled.failure, QStringLiteral("cancelled, the program is closing"));
}

using testsupport::BusyCursorShown;
using testsupport::PaintCounter;

TEST_F(ChatCompletionClientTest, ThePostShowsTheBusyCursorAndTheWindowsPaintWhileItWaits) {
    testsupport::EnsureQtApplication();
    PaintCounter window;
    window.show();
    // Lets the paint caused by show() happen now, so that it is not taken for one made during the
    // post.
    QApplication::processEvents();
    chat.Answer(ChatReply::NeverAnswer());
    int asked = 0;
    int paintsBefore = -1;
    bool busyWhileWaiting = false;
    // The check the post asks while it waits: the first time the window changes; the post ends
    // (as when the program is asked to end) once the change is painted.
    // The client is handed the window's blocking run, as the window's callers hand it.
    ChatCompletionClient client(
        settings, apiKey, nullptr,
        [&] {
            if (++asked == 1) {
                // update() only schedules a paint. The count can therefore grow only if events are
                // handled while the post waits, which is what this test is after.
                busyWhileWaiting = BusyCursorShown();
                paintsBefore = window.paints;
                window.update();
                return false;
            }
            // The limit of 30 checks ends the post even if the window is never painted; the
            // comparison of the paint counts then fails and prints the number of checks.
            return window.paints > paintsBefore || asked >= 30;
        },
        kChatUserAgent, plat::RunBlockingCall);
    client.InitChatHeadersOnce();
    const ChatExchange exchange = client.Exchange(QStringLiteral("{}"));
    EXPECT_EQ(exchange.failure, QStringLiteral("cancelled, the program is closing"));
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_GT(window.paints, paintsBefore) << asked << " checks";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A post that fails at once takes its cursor back too, and leaves the caller's own.
    ChatSettings refused = settings;
    refused.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::UnusedLoopbackPort());
    ChatCompletionClient nobody(refused, apiKey, nullptr, {}, kChatUserAgent, plat::RunBlockingCall);
    {
        // Qt keeps override cursors on a stack. The failed post must take off only its own, so the
        // caller's is still shown inside this block and gone after it.
        const plat::BusyCursor callersOwn;
        EXPECT_FALSE(nobody.Exchange(QStringLiteral("{}")).replied);
        EXPECT_TRUE(BusyCursorShown());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ChatCompletionClientTest, EachPostRunsInsideTheHandedRunAndAsksItsCheck) {
    chat.Answer(ChatReply::Content(QStringLiteral("答え")));
    chat.Answer(ChatReply::NeverAnswer());
    int runs = 0;
    // Raised by the client's check below, whose comma expression sets the flag and still returns
    // false, so that check never ends a post.
    bool ownCheckAsked = false;
    bool endPost = false;
    // The run asks the client's check inside its own, and ends the post when told to.
    ChatCompletionClient client(
        settings, apiKey, nullptr, [&] { return ownCheckAsked = true, false; }, kChatUserAgent,
        [&](const plat::http::CancelCheck& cancelled,
            const std::function<void(const plat::http::CancelCheck&)>& post) {
            ++runs;
            // The client's check is asked first, then the run's own flag. For the first post both
            // are false and the answer arrives; for the second endPost is true, which cancels it.
            post([&] { return cancelled() || endPost; });
        });
    client.InitChatHeadersOnce();
    const ChatExchange answered = client.Exchange(QStringLiteral("{}"));
    EXPECT_TRUE(answered.replied);
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(runs, 1);
    endPost = true;
    const ChatExchange ended = client.Exchange(QStringLiteral("{}"));
    EXPECT_EQ(ended.failure, QStringLiteral("cancelled, the program is closing"));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(ownCheckAsked);
}

// The filings report's and the page generator's form: a client of the request's own.
TEST_F(ChatCompletionClientTest, ExchangeOnceSendsNoUserAgentAndAsksItsCancelCheck) {
    chat.Answer(ChatReply::Content(QStringLiteral("答え")));
    const ChatExchange answered = ExchangeOnce(settings, apiKey, {}, "{\"n\":1}");
    EXPECT_TRUE(answered.replied);
    EXPECT_EQ(answered.status, 200);
    ASSERT_EQ(chat.Requests().size(), 1u);
    EXPECT_EQ(chat.Requests()[0].body, "{\"n\":1}");
    const QByteArray head = chat.Requests()[0].head;
    // Header names may be written in any case, so the head is lowered before the search.
    EXPECT_FALSE(head.toLower().contains("user-agent")) << head.toStdString();
    EXPECT_EQ(HeaderValues(head, "Content-Type"), QList<QByteArray>{"application/json"});
    EXPECT_EQ(HeaderValues(head, "Accept"), QList<QByteArray>{"application/json"});
    EXPECT_EQ(HeaderValues(head, "Authorization"), QList<QByteArray>{"Bearer " + kRecognisableKey.toUtf8()});

    chat.Answer(ChatReply::NeverAnswer());
    const ChatExchange cancelled = ExchangeOnce(
        settings, apiKey, [] { return true; }, "{}");
    EXPECT_FALSE(cancelled.replied);
    EXPECT_EQ(cancelled.failure, QStringLiteral("cancelled, the program is closing"));
}

} // namespace
