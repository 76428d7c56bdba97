#pragma once
// Regular expressions on PCRE's 16-bit library, matched on QString's UTF-16 units as Unicode
// characters. A pattern is compiled once, when the object is made; options come only from its
// inline flags. "\s" keeps PCRE's ASCII meaning (space, tab, LF, VT, FF, CR).
#include <QString>

namespace plat::regex {

class Regex {
  public:
    // Throws plat::Exception with PCRE's message and offset when the pattern does not compile.
    explicit Regex(const QString& pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Every match, left to right and without overlap (empty matches are not accepted), replaced
    // by the fixed text. Throws plat::Exception when the subject is not valid UTF-16 or PCRE
    // gives up (match limit).
    QString ReplaceAll(const QString& subject, const QString& replacement) const;

  private:
    void* code_ = nullptr;  // pcre16*
    void* extra_ = nullptr; // pcre16_extra*
    QString pattern_;
};

// Throws the plat::Exception that ReplaceAll throws for a text that is not valid UTF-16 (a lone
// surrogate), so that code working on text without a search refuses the same texts alike.
void CheckUtf16(const QString& text);

} // namespace plat::regex
