#pragma once

// String-table ids of the program's messages. Validators and bindings return one of these, 0 for none.
namespace MessageId {
constexpr int None = 0;
constexpr int RequiredFileMissing = 1305;
constexpr int ToolCannotCutDepth = 4000;
constexpr int ReorderRectangleCorners = 4001;
constexpr int ToolCannotCutSize = 4002;
constexpr int CornerRoundingTooLarge = 4003;
constexpr int ToolCannotCutSizeAlt = 4004;
constexpr int SideTooShort = 4005;             // %s: the shortest side
constexpr int AngleOutOfRange = 4006;
constexpr int JobNotWritten = 4007;            // the job could not be written or sent
constexpr int NameTooLong = 4008;              // a tool or material name too long for its file
constexpr int RectangleSideZero = 4010;
constexpr int UpHeightNotPositive = 4011;
constexpr int DepthNotPositive = 4012;
constexpr int CircleDiameterZero = 4013;
constexpr int StartEqualsEnd = 4015;
constexpr int NameEmpty = 4016;                 // a tool or material name left empty
constexpr int NameHasDoublePeriod = 4017;       // a name holding ".."
constexpr int NameHasUnstorableCharacter = 4018; // tab, line break, control or non-character
constexpr int NameHasSurroundingSpace = 4019;   // a name beginning or ending with white space
constexpr int ChamferWidthRangeMm = 4020;
constexpr int ChamferWidthRangeInch = 4021;
constexpr int InvalidFileFormat = 4022;
constexpr int MaterialNameRegistered = 4023;
constexpr int ToolNameRegistered = 4024;
constexpr int NameHasRefusedCharacter = 4025;
constexpr int EllipseSideZero = 4026;
constexpr int EnterValueOf = 4027;              // %s: a field label
constexpr int NoMachineDriver = 4028;
constexpr int CalculationFailed = 4029;
constexpr int EnterNumberInRange = 4030;        // %1 .. %2
constexpr int SelectChamferTool = 4031;
constexpr int MachineProfileUnreadable = 4032;
constexpr int MaterialProfileUnreadable = 4033;
constexpr int ToolProfileUnreadable = 4034;
constexpr int MillParamProfileUnreadable = 4035;
constexpr int XmlReadFailed = 4036;
constexpr int XmlWriteFailed = 4037;
constexpr int NoDeviceResponse = 4038;
constexpr int BladeDiameterTooLarge = 4039;     // %s: the largest diameter
constexpr int NoToolForOperation = 4040;
constexpr int LastToolOfType = 4041;
constexpr int CornerRadiusTooLarge = 4042;      // %s: the largest radius
constexpr int GrooveWidthTooLarge = 4043;       // %s: the largest width
constexpr int SaveBlockedByUnreadableFile = 4044; // %s: the file of "User" a save could not read
constexpr int SaveBlockedByFileInTheWay = 4045;   // %s: a lock file or journal name held by something else
constexpr int SaveNotUndone = 4046;               // %s: the folder where a cut-off save stays undone
constexpr int ToolNamesShareAFile = 4047;      // %1, %2: two tool names that differ in case alone
constexpr int ValueBeyondJobRange = 4048;       // %s: a field's name; %1 .. %2: the range a job holds
constexpr int FolderInUse = 4049; // five parts split by '|': another copy holds the folder by file %1,
                                  // named as computer %2, process %3, or not named; what to do about a
                                  // record %1, and about the lock file; the copy named as one of
                                  // another container or sandbox of this computer (%1, %2, %3)
// Why a save failed, by the system's error (CSaveTransaction::MessageForError), and what a load
// found of saves cut off before.
constexpr int SaveDiskFull = 4050;              // %s: the file that could not be written
constexpr int SaveNotPermitted = 4051;          // %s: the file the system does not let be read or written
constexpr int SaveIoError = 4052;               // %s: the file or folder of an input/output error
constexpr int JournalUnreadable = 4053;         // %s: the journal of a cut-off save that cannot be read
constexpr int LeftoversKept = 4054;             // %1: the folder; %2: old copies of a save no journal accounts for
constexpr int FolderNotListed = 4055;           // %s: a folder of profiles that could not be listed whole
constexpr int SaveInTheWay = 4056;              // %s: a path taken by something other than the profile saved
constexpr int HelpNotOpened = 4060;             // %s: the help file's path
constexpr int NotAFolder = 4102;                // %s: the "User" folder, found to be something else at the start
constexpr int SaveFolderMissing = 4103;         // %s: the folder a save writes into, missing or a link to nothing
constexpr int ConfirmShallowDepth = 4100;       // %s: the smallest safe depth
constexpr int RestartForLanguage = 4101;
constexpr int EnterNumber = 61713;
} // namespace MessageId
