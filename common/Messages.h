#pragma once

#include <QString>

// id when the program shows it as an error message box, else 0.
int GetKnownMessageID(int id);

// Shows the known message `messageID` from the language bundle with an Ok button and returns the
// answer; shows nothing and returns 0 for an id that is not a known message.
int ShowErrorMessage(int messageID);

// As ShowErrorMessage, with `suffix` appended to the text (a file reader names the profile it
// could not read).
int ShowErrorMessage(int messageID, const QString& suffix);

// As ShowErrorMessage, with value in place of the "%s" of the text (a save names the file it
// could not read).
int ShowErrorMessageWith(int messageID, const QString& value);

// As ShowErrorMessage, with first and second in place of the "%1" and "%2" of the text.
int ShowErrorMessageWith(int messageID, const QString& first, const QString& second);
