#include "platform/regex/Regex.h"

#include "platform/text/Exception.h"

#include <pcre.h>
#include <vector>

namespace plat::regex {
namespace {

pcre16* Code(void* p) {
    return static_cast<pcre16*>(p);
}
pcre16_extra* Extra(void* p) {
    return static_cast<pcre16_extra*>(p);
}

PCRE_SPTR16 Units(const QString& text) {
    return reinterpret_cast<PCRE_SPTR16>(text.utf16());
}

[[noreturn]] void LoneSurrogate(qsizetype offset) {
    throw Exception(QStringLiteral("Text is not valid UTF-16 (a lone surrogate) at offset %1").arg(offset));
}

// Searches go through long documents: the limit only stops runaway backtracking.
constexpr unsigned long kMatchLimit = 1000000000UL;

} // namespace

Regex::Regex(const QString& pattern) : pattern_(pattern) {
    const char* error = nullptr;
    int offset = 0;
    code_ = pcre16_compile(Units(pattern), PCRE_UTF16, &error, &offset, nullptr);
    if (!code_) {
        throw Exception(QStringLiteral("Regular expression \"%1\" does not compile at offset %2: %3")
                            .arg(pattern)
                            .arg(offset)
                            .arg(QString::fromLatin1(error ? error : "unknown error")));
    }
    const char* studyError = nullptr;
    // PCRE_STUDY_EXTRA_NEEDED asks for a block even when the study finds nothing useful, so null
    // means an error here. The block is needed in any case, because it carries the match limit.
    pcre16_extra* extra =
        pcre16_study(Code(code_), PCRE_STUDY_JIT_COMPILE | PCRE_STUDY_EXTRA_NEEDED, &studyError);
    if (!extra) {
        // The destructor does not run when a constructor throws, so the compiled code is freed
        // here.
        pcre16_free(code_);
        throw Exception(QStringLiteral("Regular expression \"%1\" cannot be studied: %2")
                            .arg(pattern, QString::fromLatin1(studyError ? studyError : "unknown error")));
    }
    extra->flags |= PCRE_EXTRA_MATCH_LIMIT;
    extra->match_limit = kMatchLimit;
    extra_ = extra;
}

Regex::~Regex() {
    pcre16_free_study(Extra(extra_));
    pcre16_free(code_);
}

QString Regex::ReplaceAll(const QString& subject, const QString& replacement) const {
    const int length = static_cast<int>(subject.size());
    if (subject.size() > 0x7FFFFFFF)
        throw Exception(QStringLiteral("Text too long for a regular expression"));
    QString result;
    int start = 0;
    int copied = 0;
    int options = 0;
    int ovector[3];
    while (start <= length) {
        const int rc = pcre16_exec(Code(code_), Extra(extra_), Units(subject), length, start,
                                   PCRE_NOTEMPTY | options, ovector, 3);
        if (rc == PCRE_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            if (rc == PCRE_ERROR_BADUTF16 || rc == PCRE_ERROR_SHORTUTF16)
                LoneSurrogate(ovector[0]);
            throw Exception(QStringLiteral("Regular expression \"%1\" failed on the text (PCRE error %2)")
                                .arg(pattern_)
                                .arg(rc));
        }
        // Once: QString::reserve asks the allocator again even when the room is there.
        if (copied == 0)
            result.reserve(subject.size());
        result.append(QStringView(subject).mid(copied, ovector[0] - copied));
        result.append(replacement);
        copied = ovector[1];
        start = ovector[1];
        // The subject was checked on the first search; later searches start on a character.
        options = PCRE_NO_UTF16_CHECK;
    }
    if (copied == 0)
        return subject;
    result.append(QStringView(subject).mid(copied));
    return result;
}

// The offset given is the one PCRE gives: the unit after a high surrogate that lacks its low
// one, a high surrogate at the very end, or a low surrogate alone.
void CheckUtf16(const QString& text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == size)
                LoneSurrogate(i);
            if (!QChar::isLowSurrogate(text[i + 1].unicode()))
                LoneSurrogate(i + 1);
            // Steps over the low half of a valid pair, which would otherwise be reported as lone.
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            LoneSurrogate(i);
        }
    }
}

} // namespace plat::regex
