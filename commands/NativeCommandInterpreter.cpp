#include "commands/NativeCommandInterpreter.h"

#include "commands/CommandCall.h"
#include "commands/CommandChain.h"
#include "commands/CommandGroups.h"
#include "commands/CommandText.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include "platform/ui/QueuedMemo.h"
#include <QDateTime>
#include <exception>

NativeCommandInterpreter::NativeCommandInterpreter(NativeCommandOwners given) : owners(std::move(given)) {}

std::optional<QString> NativeCommandInterpreter::ExecuteNative(const QString& text) {
    try {
        // Everything of one call lives here, so that calls nested inside a command's wait
        // never disturb it.
        WriteCommandLog(owners, QStringLiteral("ExecuteNative - START"));
        const QString copy = CommandTextCopy(text);
        WriteCommandLog(owners, copy);
        // A text that is no command is logged but is no failure: the result is empty, as after a
        // success, and the memo stays untouched.
        if (AdmissionKeyword(copy).isEmpty())
            return std::nullopt;
        const QStringList pairs = CommandPairs(copy);
        // The call holds references to copy and pairs, so both must outlive it and every handler
        // run with it.
        CommandCall call{owners, copy, pairs};
        if (const ChainRow* row = SelectChainRow(pairs)) {
            const QString value = RowValue(*row, pairs);
            call.log(RowLogLine(*row, value, pairs));
            row->run(call, value);
        } else {
            runFallback(call);
        }
        return std::nullopt;
    } catch (const plat::Exception& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(QStringLiteral("unknown error"));
    }
}

void NativeCommandInterpreter::runFallback(CommandCall& call) {
    // The name "cmd" is matched in any case, its value exactly. If the SQL run throws, the echo
    // below is skipped and the memo gets "err" instead.
    if (CommandValue(call.pairs, QStringLiteral("cmd")) == QLatin1String("execSQL"))
        RunFallbackSql(call);
    const QString now =
        plat::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss:zzz"), QDateTime::currentDateTime());
    if (owners.memo)
        owners.memo->SetText(now + QStringLiteral("\r\n") + call.text);
    call.log(now + QLatin1Char(' ') + call.text);
}

QString NativeCommandInterpreter::fail(const QString& reason) {
    if (owners.memo)
        owners.memo->SetText(QStringLiteral("err\r\n\r\n"));
    // An exception without a message still yields a readable reason, so a caller never gets a
    // failure with empty text.
    return reason.isEmpty() ? QStringLiteral("error") : reason;
}
