#pragma once
// A function run in a child process made by fork(), so that it ends when its caller says,
// whatever it computes: at a deadline or when a descriptor becomes readable the child is killed,
// in the middle of one long library call too. The child is a copy of this process at the call
// with the calling thread alone, so the function may use the heap and what that thread owns, and
// nothing another thread may hold locked at the fork (no window system, no log, no other thread's
// objects). It answers by writing bytes to the descriptor it is handed; when it returns, the child
// ends with _exit (nothing of this process is flushed, destroyed or undone there). The child is
// always reaped before RunForked returns, and dies with the calling thread.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace plat {

struct ForkedCallLimits {
    std::chrono::steady_clock::time_point deadline; // for the work and its whole answer
    qint64 maxAnswerBytes = 0;
    int stopFd = -1; // readable ends the call at once; -1 for none
};

enum class ForkedCallEnd {
    Answered, // the child wrote its answer and ended with exit code 0
    TimedOut, // the deadline came first
    Stopped,  // stopFd became readable first
    TooLarge, // the answer passed maxAnswerBytes
    Failed,   // no child, or it ended otherwise (a signal, another exit code)
};

struct ForkedCallResult {
    ForkedCallEnd end = ForkedCallEnd::Failed;
    QByteArray answer; // what the child wrote (Answered only)
    QString failure;   // why it failed (Failed only): the system's message, the signal or the exit code
};

// Runs work(answerFd) in the child; its return value is the child's exit code.
ForkedCallResult RunForked(const std::function<int(int answerFd)>& work, const ForkedCallLimits& limits);

// Writes all the bytes to the descriptor, as the child's answer does; false when it cannot.
bool WriteAll(int fd, const void* data, qint64 size);

} // namespace plat
