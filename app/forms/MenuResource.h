#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QMenuBar;

// Fills bar with menu id of the language bundle (menus/<id>.xml: popups of items, each with its
// command id and text, and separators). Every item calls onCommand with its id and shows the string
// of that id as its prompt; actions receives the items by command id. False, with a reason in
// *error, when the menu is missing or malformed.
bool LoadMenuResource(int id, QMenuBar* bar, const std::function<void(int)>& onCommand,
                      QHash<int, QAction*>* actions, QString* error);
