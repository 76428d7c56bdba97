#pragma once
// The program's token list (name=value lines from token.txt and the scripts) and the
// expansion of "<#name>" tags from it.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TokenList {
  public:
    // The lines; none before the list is loaded and after the window closed.
    std::unique_ptr<QStringList> FTokens;

    // Always the empty text; names without "tok_" are ignored (see StoreToken).
    QString SetToken(const QString& name, const QString& value);
    QString GetToken(const QString& name);
    // replaceText becomes the token's value when the list has the name; else it stays.
    void PageProducer1HTMLTag(const QString& tagName, QString& replaceText);
    // The text with every "<#name>" tag replaced, followed by CR LF.
    QString ExpandTokens(const QString& text);
    // The value of a name's line, or empty text, for many names while the list stays as it
    // is: the list is indexed at the first lookup.
    std::function<QString(const QString& name)> ValueLookup() const;
};
