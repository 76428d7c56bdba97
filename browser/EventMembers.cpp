/*
 * Looks up members of a parsed message and turns a null parent or an unusable member into null,
 * empty text or 0, so lookups can be chained without checks between them.
 */
#include "browser/EventMembers.h"

using plat::json::Value;

const Value* ObjectMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    return (m && m->isObject()) ? m : nullptr;
}

Value* ObjectMember(Value* v, const char16_t* name) {
    return const_cast<Value*>(ObjectMember(static_cast<const Value*>(v), name));
}

QString StringMember(const Value* v, const char16_t* name, bool* present) {
    const Value* m = v ? v->find(name) : nullptr;
    const bool ok = m && (m->isString() || m->isNumber());
    if (present)
        *present = ok;
    return ok ? m->text() : QString();
}

int NumberMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    if (!m || !m->isNumber())
        return 0;
    bool ok = false;
    // toInt refuses fractions and overflow: 1.5 and 3000000000 both give 0.
    const int n = m->text().toInt(&ok);
    return ok ? n : 0;
}

QString TextMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    return m ? m->text() : QString();
}
