#pragma once
// What the task layer tells the front ends: the changes of its tasks and categories, each named
// by its store id, and the messages of finished runs. The desktop program keeps its rows by these
// ids, vconv and the tests record them. Every call comes on the main thread, after the change is
// made: a front end reads what it shows from the task layer's queries (TTaskTree, TaskSession)
// and holds no task of its own. Which rows the user selected stays in the front end.
// The defaults do nothing, so a front end only overrides what it shows.
#include "platform/message_sink.h"

#include <QString>
#include <cstdint>

namespace vc {

struct TColumn {
    QString Caption;
    int Width = 0; // pixels
    bool operator==(const TColumn&) const = default;
};

class TTaskEvents {
public:
    virtual ~TTaskEvents() = default;

    // --- the unfinished tasks (the task list) --------------------------------------------
    // A task joined the list: a new request, or a conversion another running copy started on the
    // same store.
    virtual void TaskAdded(std::int64_t /*id*/) {}
    // Its state or its figures changed (progress comes many times a second: read lazily).
    virtual void TaskChanged(std::int64_t /*id*/) {}
    // Its log changed (lines appended, the log cleared, another copy's lines read).
    virtual void TaskLogChanged(std::int64_t /*id*/) {}
    // It left the list or the history, deleted or finished; the task may be freed after this.
    virtual void TaskRemoved(std::int64_t /*id*/) {}

    // --- the history -----------------------------------------------------------------------
    // A task finished and was filed in history category `category_id`, here or in another copy.
    virtual void TaskFiled(std::int64_t /*id*/, int /*category_id*/) {}
    // A category, and with it its finished tasks, is gone (sent for each category below it too).
    virtual void CategoryRemoved(int /*category_id*/) {}

    // --- messages of runs ------------------------------------------------------------------
    // A conversion completed: the desktop alert offering to open the output's folder.
    virtual void ShowCompletionAlert(const QString& /*target_file*/) {}
    // An error of a task's conversion for the user (the converter opens no box; the line is in
    // the task's log too). By default the "Error" box of the current message sink.
    virtual void ShowTaskError(std::int64_t /*id*/, const QString& message) {
        CurrentMessageSink().Show(MessageKind::Error, "Error", message.toStdString());
    }
    // A conversion finished, but with something the user should know (its source ended early);
    // the line is in the task's log too. By default the "Warning" box of the current message sink.
    virtual void ShowTaskWarning(std::int64_t /*id*/, const QString& message) {
        CurrentMessageSink().Show(MessageKind::Warning, "Warning", message.toStdString());
    }
};

} // namespace vc
