#pragma once
// Reading the members of a DevTools message: absent members and members of another kind read
// as empty, so a handler never throws on what the browser left out.
#include "platform/json/Json.h"

#include <QString>

// An object member; null when absent or of another kind.
const plat::json::Value* ObjectMember(const plat::json::Value* v, const char16_t* name);
plat::json::Value* ObjectMember(plat::json::Value* v, const char16_t* name);
// A string member (numbers count, as their text); empty when absent.
QString StringMember(const plat::json::Value* v, const char16_t* name, bool* present = nullptr);
// A whole-number member within 32 bits; 0 when absent or of another kind.
int NumberMember(const plat::json::Value* v, const char16_t* name);
// The value text of a member of any type; empty when absent.
QString TextMember(const plat::json::Value* v, const char16_t* name);
