#include "core/TokenList.h"

#include "core/Tokens.h"

#include <optional>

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
    return ExpandTags(text, ValueLookup()) + QStringLiteral("\r\n");
}

std::function<QString(const QString&)> TokenList::ValueLookup() const {
    if (!FTokens)
        return [](const QString&) { return QString(); };
    auto index = std::make_shared<std::optional<TokenIndex>>();
    return [index, &tokens = *FTokens](const QString& name) {
        if (!*index)
            index->emplace(tokens);
        return (*index)->Value(name);
    };
}
