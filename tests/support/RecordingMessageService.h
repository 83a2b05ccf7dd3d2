/*
 * Stands in for the message service while it lives: construction installs it and keeps the service
 * it replaced, and each message is recorded in order and answered at once.
 */
#pragma once

#include "common/MessageService.h"

#include <QString>

#include <vector>

// Keeps every message shown while it is installed, and answers with a chosen result.
class CRecordingMessageService : public IMessageService
{
public:
    struct Message
    {
        int id;
        QString text;
        unsigned type;
    };

    CRecordingMessageService() : m_previous(SetMessageService(this)) {}
    // Nested instances must end in reverse order of construction, since each puts back the one it
    // replaced.
    ~CRecordingMessageService() override { SetMessageService(m_previous); }

    int ShowMessage(int id, const QString& text, unsigned type) override
    {
        messages.push_back({id, text, type});
        return answer;
    }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const Message& m : messages)
            ids.push_back(m.id);
        return ids;
    }

    std::vector<Message> messages;
    int answer = MessageBoxResult::Ok;

private:
    IMessageService* m_previous;
};
