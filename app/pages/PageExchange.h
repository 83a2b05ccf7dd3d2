#pragma once

#include <QString>

class CFormDialog;

// The exchange of a shape page's numeric fields with its values: lengths are held in millimetres and
// shown with two decimals, or in inches with four when the length unit setting is inches; an angle
// is held and shown in degrees in both units, with the decimals of the unit.
struct CPageExchange
{
    // How a field's text becomes its value.
    enum class Kind
    {
        Length,
        LengthNoMinus, // a text starting with "-" reads as 0
        Angle,
    };

    CPageExchange(CFormDialog* page, bool inch, int* pendingError)
        : m_pPage(page), m_bInch(inch), m_pPendingError(pendingError)
    {
    }

    CFormDialog* m_pPage;
    bool m_bInch;
    // The message id of the first field of the exchange that could not be read; 0 while none.
    int* m_pPendingError;
    // The edit that failed first; 0 while none.
    int m_nFailedEdit = 0;
    // Whether that edit gets the focus at once (else its report gives it).
    bool m_bFocusFailed = true;
};

// The text a field shows for value (mm, or degrees): whole, never a negative zero.
QString ShownText(const CPageExchange& dx, double value, CPageExchange::Kind kind);

// Shows value (mm, or degrees) in edit id; nothing when the page has no such edit. In full, the
// digits that the field's decimals round away are shown too (FormatHeld).
void DisplayDouble(CPageExchange& dx, int id, double value, CPageExchange::Kind kind, bool inFull = false);

// Reads edit id into target when the user has edited it since the program last wrote it (typed,
// pasted, cut, dropped or undone, even back to the text the program wrote): an untouched field
// leaves target exactly as held, in any unit. An edited text is read whatever it shows: it is cut
// to the unit's input length first (an angle keeps three integer digits in both units); a no-minus
// field reads "-..." as 0. A text that is not a number leaves target as it was: the first such edit
// of an exchange keeps its text, gets the focus (when the exchange says so) and sets the pending
// error 61713. A number read is shown again as held.
// Missing, read-only and disabled edits are skipped. False when the text was not a number.
bool ReadDouble(CPageExchange& dx, int id, double& target, CPageExchange::Kind kind);

// Sets unit label id to "mm", or to the inch label (string 1328) in inches.
void SetUnitLabel(CPageExchange& dx, int id);

// A text whose first character is "-" becomes "0".
QString ClearNegativeText(const QString& text);
