// The program: no arguments, one UI thread; everything happens in the application object.
#include "app/cut/ChamferDepthConfirmation.h"
#include "app/shell/FenwaApp.h"
#include "app/shell/MessageBoxService.h"

#include <QApplication>

CFenwaApp theApp;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CMessageBoxService messageBoxes;
    IMessageService* previous = SetMessageService(&messageBoxes);
    CChamferDepthConfirmation depthDialog;
    IConfirmationService* previousConfirmation = SetConfirmationService(&depthDialog);
    const int exitCode = theApp.Run();
    SetConfirmationService(previousConfirmation);
    SetMessageService(previous);
    return exitCode;
}
