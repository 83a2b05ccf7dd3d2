#pragma once

#include <QString>

// Box styles and answers, numbered as the message boxes of the original platform so that stored
// or compared values keep their meaning.
namespace MessageBoxType {
constexpr unsigned Ok = 0x00;
constexpr unsigned OkCancel = 0x01;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
} // namespace MessageBoxType

namespace MessageBoxResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
} // namespace MessageBoxResult

// The one way the program's lower layers reach the user with a message. The user interface
// installs a message box behind it; tests install a recording one.
class IMessageService
{
public:
    virtual ~IMessageService() = default;

    // Shows text (string id `id` of the language bundle, 0 for a literal text) with a box of
    // `type`; returns the answer.
    virtual int ShowMessage(int id, const QString& text, unsigned type) = 0;
};

// The installed service; before any is installed, one that writes to standard error and answers Ok.
IMessageService& MessageService();

// Installs `service` (null restores the standard-error one) and returns the one it replaces.
IMessageService* SetMessageService(IMessageService* service);

// Shown when an array cannot grow: memory is exhausted, so the text is not looked up.
void ReportOutOfMemory();

// Keeps every message from the user for its lifetime: reads whose failures are reported in
// another way, or not at all, run under it.
class CSilencedMessages : public IMessageService
{
public:
    CSilencedMessages() : m_previous(SetMessageService(this)) {}
    ~CSilencedMessages() override { SetMessageService(m_previous); }
    CSilencedMessages(const CSilencedMessages&) = delete;
    CSilencedMessages& operator=(const CSilencedMessages&) = delete;
    int ShowMessage(int, const QString&, unsigned) override { return MessageBoxResult::Ok; }

private:
    IMessageService* m_previous;
};
