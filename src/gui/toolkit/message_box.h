#pragma once

// Message boxes of the program: every one carries the application title as its caption.

#include <QString>
#include <QStringList>

class QWidget;

inline constexpr const char* kMessageBoxCaption = "tensa42 - vigor42";

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Question
};

// The button the operator chose.
enum class MessageAnswer
{
    Ok,
    Yes,
    No
};

// A message with an OK button.
void messageBox(QWidget* parent, const QString& text, MessageIcon icon = MessageIcon::Warning);

// A question with Yes and No.
MessageAnswer askYesNo(QWidget* parent, const QString& text);

// A question with a button for each choice (the first is the default) and one that cancels
// (Esc too): the index of the choice, or -1.
int askChoice(QWidget* parent, const QString& text, const QStringList& choices,
              const QString& cancel = QStringLiteral("Cancel"));
