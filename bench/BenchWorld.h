#pragma once

#include "common/MessageService.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>

// Counts the messages shown; a run that shows one did not go as measured.
class CCountingMessages : public IMessageService
{
public:
    int ShowMessage(int id, const QString& text, unsigned) override
    {
        std::fprintf(stderr, "message %d: %s\n", id, qPrintable(text));
        ++count;
        return MessageBoxResult::Ok;
    }
    int count = 0;
};

// The process's QApplication on the offscreen platform, made on first use.
void EnsureBenchApplication();

// A world of the program's own for a benchmark: a private demo print system with one queue per
// machine model (scripts/demo-printers), a settings file and a data folder in a temporary folder,
// and a message counter installed as the message service. Everything is undone when it ends.
class CBenchWorld
{
public:
    CBenchWorld();
    ~CBenchWorld();
    CBenchWorld(const CBenchWorld&) = delete;
    CBenchWorld& operator=(const CBenchWorld&) = delete;

    // False when the demo print system did not start.
    bool IsReady() const { return m_bReady; }

    CCountingMessages messages;

private:
    QTemporaryDir m_dir;
    bool m_bReady = false;
    IMessageService* m_pPrevious = nullptr;
};
