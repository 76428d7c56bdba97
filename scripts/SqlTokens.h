#pragma once
// What the SQL script engine and its chat call use of the token list.
#include <QString>

class SqlTokens {
  public:
    virtual ~SqlTokens() = default;
    // Stores the token (names without "tok_" are ignored; an empty value removes it).
    virtual QString SetToken(const QString& name, const QString& value) = 0;
    virtual QString GetToken(const QString& name) = 0;
    // The value that a "<#name>" tag stands for; replaceText stays empty without a token.
    virtual void PageProducer1HTMLTag(const QString& tagName, QString& replaceText) = 0;
};
