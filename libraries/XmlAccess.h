#pragma once

#include "libraries/SaveTransaction.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>

// What the profile readers and writers share: loading and saving documents, finding an element's
// text, and the C-locale number conversions of the profile files.

// Profiles are small and shallow: a larger file, or one nested far deeper than its format, is
// refused before a document is built (building one takes time that grows with the square of the
// depth). A few stray levels are let through, since the readers find a value at any depth.
constexpr std::size_t PROFILE_FILE_LIMIT = 4 * 1024 * 1024;
constexpr int PROFILE_DEPTH_MARGIN = 4;

// Loads the file at path; true when it is a regular file of at most PROFILE_FILE_LIMIT bytes,
// well-formed XML whose root element is named rootName (exact, case-sensitive), and no element lies
// more than PROFILE_DEPTH_MARGIN levels deeper than formatDepth (the root is at depth 1). Only the
// local file is read: external entities are never resolved and nothing is fetched from a network.
// A file that stands but that the system does not let be read is noted in CReadFailures.
bool LoadProfileDocument(const QString& path, const QString& rootName, int formatDepth,
                         QDomDocument& doc);

// The start of the readers whose profile is known by a name: loads the file and reads the name
// from the first element nameTag below the root. False, after showing message messageId, when the
// file cannot be loaded, its root is not rootName, or the name is missing, empty or longer than
// its field of capacity characters allows.
bool LoadNamedProfile(const QString& path, const QString& rootName, int formatDepth, int messageId,
                      const QString& nameTag, int capacity, QDomDocument& doc, QString& name);

// The text of the index-th element named tagName among the descendants of element, in document
// order, at any depth; its text includes that of its descendants, without surrounding white space.
// Empty when there is no such element. A null element shows message 4036 and gives an empty text.
QString GetChildElementText(const QDomElement& element, const QString& tagName, int index = 0);

// The first descendant element named tagName; null when there is none.
QDomElement FindElement(const QDomElement& element, const QString& tagName);

// The child elements of parent named tagName, in document order: the entries of a profile's list.
QList<QDomElement> ChildElements(const QDomElement& parent, const QString& tagName);

// " (text)": how a message names the profile, entry or file it is about.
QString InParentheses(const QString& text);

// The first few of keys (the rest as an ellipsis) as the suffix of a reader's message, so a file
// with many bad entries is reported once.
QString KeysSuffix(const QStringList& keys);

// One real field of a record as a profile element: its name, the field and its write format.
template <class Record>
struct TRealColumn
{
    const char* name;
    double Record::*field;
    const char* format;
};

// Builds a profile document in memory and writes it only when every element was made, as part of
// a save of several files or alone, so a failed write never damages the file already there.
class CProfileWriter
{
public:
    // A document with the XML declaration and the empty root element rootName.
    explicit CProfileWriter(const QString& rootName);

    QDomElement Root() const { return m_root; }

    // Adds the element name with text below parent; a null parent (an element that could not be
    // made) gives a null element and makes Save fail.
    QDomElement CreateChildElement(const QDomElement& parent, const QString& name,
                                   const QString& text = QString());

    // The head of a machine's library below the root: LibraryVersion, MachineName, MachineID.
    void CreateLibraryHead(const QString& libraryVersion, const QString& machineName,
                           int machineID);

    // Prepares the document as the new content of path in files (see CSaveTransaction::Write);
    // false, with message 4037 naming the file, when an element is missing, the file cannot be
    // written, readBack refuses it, or a link or any other kind of file stands at the path (left as
    // it is: a save never writes through a link).
    bool Stage(CSaveTransaction& files, const QString& path, const CSaveTransaction::ReadBack& readBack);
    // Writes the document to path alone, replacing a regular file there in one step; false as
    // Stage is.
    bool Save(const QString& path);

    // Adds one element per column below parent, each with its formatted, trimmed value.
    template <class Record, std::size_t N>
    void CreateRealElements(const QDomElement& parent, const TRealColumn<Record> (&columns)[N],
                            const Record& record);

private:
    QDomDocument m_doc;
    QDomElement m_root;
    bool m_failed = false;
};

// Reading numbers. "Decimal conversion": leading white space and a sign, digits up to the first
// other character, 0 when there are none, saturated to the int range.
int DecimalToInt(const QString& text);

// scanf-style "%d" and "%lf": leading white space skipped, longest numeric prefix taken; false,
// with value unchanged, when the text starts with no number. Reals are plain decimal numbers with
// an optional exponent; infinities, NaN and hexadecimal forms are not numbers here.
bool ScanInt(const QString& text, int& value);
bool ScanDouble(const QString& text, double& value);

// scanf-style "%lf,%lf,%lf": the values read in order up to the first mismatch; returns how many
// were assigned.
int ScanDoubleTriple(const QString& text, double& x, double& y, double& z);

// Writing numbers with a printf format in the C locale; trimmed drops leading blanks ("%6.2f" of
// 3 gives "3.00").
QString FormatProfileNumber(const char* format, double value, bool trimmed = true);
QString FormatProfileNumber(const char* format, int value, bool trimmed = true);

template <class Record, std::size_t N>
void CProfileWriter::CreateRealElements(const QDomElement& parent,
                                        const TRealColumn<Record> (&columns)[N],
                                        const Record& record)
{
    for (const TRealColumn<Record>& column : columns)
        CreateChildElement(parent, QLatin1String(column.name),
                           FormatProfileNumber(column.format, record.*column.field));
}

// Field reads of the readers. Each returns false when the element's text is empty or missing (the
// field is then unchanged); otherwise it stores the text or the converted number and returns true.
// A text field refuses, as false, a text that does not fit capacity less the terminator.
bool ReadTextField(const QDomElement& parent, const QString& tagName, QString& field, int capacity);
bool ReadDecimalField(const QDomElement& parent, const QString& tagName, int& field);
bool ReadIntField(const QDomElement& parent, const QString& tagName, int& field);
bool ReadRealField(const QDomElement& parent, const QString& tagName, double& field);

// Reads every column below parent into record; false when any value was missing or empty.
template <class Record, std::size_t N>
bool ReadRealColumns(const QDomElement& parent, const TRealColumn<Record> (&columns)[N],
                     Record& record)
{
    bool ok = true;
    for (const TRealColumn<Record>& column : columns)
        ok &= ReadRealField(parent, QLatin1String(column.name), record.*column.field);
    return ok;
}

// True when two maps hold the same keys: a library read back holds every entry that was written.
template <class Map>
bool SameKeys(const Map& a, const Map& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.first == y.first; });
}

// True when text fits a fixed text field of capacity characters including its terminator.
inline bool FitsTextField(const QString& text, int capacity)
{
    return text.size() < capacity;
}
