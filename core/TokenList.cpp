/*
 * Puts the token functions behind an object that may hold no list: without FTokens, storing does
 * nothing and reading gives empty text. SetToken and GetToken also swallow exceptions, and
 * ExpandTokens uses PageProducer1HTMLTag as its lookup.
 */
#include "core/TokenList.h"

#include "core/Tokens.h"

QString TokenList::SetToken(const QString& name, const QString& value) {
    try {
        if (FTokens)
            StoreToken(*FTokens, name, value);
    } catch (...) {
    }
    return {};
}

QString TokenList::GetToken(const QString& name) {
    try {
        return FTokens ? TokenValue(*FTokens, name) : QString();
    } catch (...) {
        return {};
    }
}

void TokenList::PageProducer1HTMLTag(const QString& tagName, QString& replaceText) {
    if (FTokens && FindTokenLine(*FTokens, tagName) >= 0)
        replaceText = TokenValue(*FTokens, tagName);
}

QString TokenList::ExpandTokens(const QString& text) {
    return ExpandTags(text,
                      [this](const QString& name) {
                          // Starts empty, so a tag whose name is not in the list vanishes from the
                          // text.
                          QString replacement;
                          PageProducer1HTMLTag(name, replacement);
                          return replacement;
                      }) +
           QStringLiteral("\r\n");
}
