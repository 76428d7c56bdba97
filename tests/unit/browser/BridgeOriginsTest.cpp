#include "browser/BridgeOrigins.h"
#include "browser/PageSessionLoad.h"
#include "core/JsonText.h"
#include "core/Tokens.h"
#include "platform/json/Json.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

TEST(Origins, OfUrls) {
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {{"http://127.0.0.1:8080/a?b#c", "http://127.0.0.1:8080"},
                 {"HTTPS://Example.COM/x", "https://example.com"},
                 {"https://example.com:443/", "https://example.com"},
                 {"http://example.com:80/", "http://example.com"},
                 {"http://example.com:443/", "http://example.com:443"},
                 {"file:///home/u/page.html", "file://"},
                 {"https://b\xC3\xBC"
                  "cher.de/",
                  "https://xn--bcher-kva.de"},
                 {"http://[::1]:8080/x", "http://[::1]:8080"},
                 {"about:blank", ""},
                 {"data:text/html,<p>x", ""},
                 {"chrome-error://chromewebdata/", ""},
                 {"javascript:alert(1)", ""},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(OriginOfUrl(c.url), c.origin) << c.url;
}

TEST(Origins, OnlyTheOperatorsNavigationsAreTrusted) {
    BridgeOrigins origins;
    origins.OnMainFrameCommitted("http://127.0.0.1:1111/page"); // a page's own navigation
    EXPECT_FALSE(origins.IsTrustedOrigin("http://127.0.0.1:1111"));
    origins.ExpectOperatorNavigation();
    origins.OnMainFrameCommitted("about:blank"); // not the navigation's end yet
    origins.OnMainFrameCommitted("http://127.0.0.1:2222/after/redirect");
    EXPECT_TRUE(origins.IsTrustedOrigin("http://127.0.0.1:2222"));
    origins.OnMainFrameCommitted("http://127.0.0.1:3333/");
    EXPECT_FALSE(origins.IsTrustedOrigin("http://127.0.0.1:3333"));
    EXPECT_EQ(origins.CurrentMainFrameUrl(), "http://127.0.0.1:3333/");
    EXPECT_TRUE(origins.IsTrustedOrigin("file://"));
    EXPECT_FALSE(origins.IsTrustedOrigin(""));
}

TEST(Origins, TheSettingAddsOriginsOrTrustsAll) {
    BridgeOrigins origins;
    origins.SetConfiguredBridgeOrigins("  http://a.example:81   https://b.example/path ");
    EXPECT_TRUE(origins.IsTrustedOrigin("http://a.example:81"));
    EXPECT_TRUE(origins.IsTrustedOrigin("https://b.example"));
    EXPECT_FALSE(origins.IsTrustedOrigin("http://a.example"));
    origins.SetConfiguredBridgeOrigins("*");
    EXPECT_TRUE(origins.IsTrustedOrigin("http://anything"));
    origins = BridgeOrigins{}; // a fresh set trusts nothing again
    EXPECT_FALSE(origins.IsTrustedOrigin("http://anything"));
    origins.NoteContextOrigin(4, "http://x:1");
    EXPECT_EQ(origins.OriginOfContext(4), "http://x:1");
    EXPECT_EQ(origins.OriginOfContext(5), "");
}

TEST(TokenScript, EveryValueIsAValidStringLiteral) {
    const QStringList tokens{"tok_a=1", "tok_b", "=x", "tok_q=a\"b\\c", "tok_nl=l1\nl2", "TOK_A=2"};
    const QString script = TokenScript(&tokens);
    EXPECT_TRUE(script.startsWith("window.__GV = window.__GV || {};\n"));
    EXPECT_TRUE(script.contains("window.__GV[\"tok_a\"] = \"1\";\n"));
    EXPECT_TRUE(script.contains("window.__GV[\"TOK_A\"] = \"1\";\n")); // the first line of the name counts
    EXPECT_FALSE(script.contains("tok_b"));
    EXPECT_TRUE(script.contains("window.__GV[\"tok_q\"] = \"a\\\"b\\\\c\";\n"));
    // No raw line break inside any literal: each assignment is one line.
    EXPECT_EQ(script.count('\n'), 5);
    EXPECT_EQ(TokenScript(nullptr), "window.__GV = window.__GV || {};\n");
}

// Each name's value is that of its first line, without regard to case as the token lookup
// takes it: the script is the one the lookup line by line gave.
TEST(TokenScript, GivesWhatTheLookupOfEachLineGave) {
    const auto byLookup = [](const QStringList& tokens) {
        QString script = QStringLiteral("window.__GV = window.__GV || {};\n");
        for (const QString& line : tokens) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                script += QStringLiteral("window.__GV[") + JsonQuote(line.left(eq)) + QStringLiteral("] = ") +
                          JsonQuote(TokenValue(tokens, line.left(eq))) + QStringLiteral(";\n");
        }
        return script;
    };
    // Letters in both cases, the long s and the Kelvin sign (which fold to s and k), a
    // surrogate pair and its capital (U+10400, U+10428), lone surrogates, "=".
    const QString units = QString::fromUtf16(u"sSkK\u017F\u212A_=\U00010400\U00010428\xD801\xDC00");
    std::mt19937 random(5);
    std::uniform_int_distribution<qsizetype> pick(0, units.size() - 1);
    for (int i = 0; i < 3000; ++i) {
        QStringList tokens;
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n) {
            QString line;
            for (int k = std::uniform_int_distribution<int>(0, 5)(random); k > 0; --k)
                line += units[pick(random)];
            tokens << line + QStringLiteral("=") + QString::number(n);
        }
        ASSERT_EQ(TokenScript(&tokens), byLookup(tokens)) << tokens.join(QLatin1Char('|')).toStdString();
    }
}
