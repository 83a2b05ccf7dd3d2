#pragma once

#include <QString>

#include <functional>

// The name of a copy of a tool or material: the copy prefix (string 1327) before name, once more
// for as long as taken says the name is in use. Empty, after the message that says why, when the
// result may not name a profile (too long for its file, for one).
QString MakeCopyName(const QString& name, const std::function<bool(const QString&)>& taken);
