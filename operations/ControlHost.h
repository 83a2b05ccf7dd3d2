#pragma once

// The cut dialog's condition fields as the operations see them: controls addressed by their numeric
// id. The user interface implements it over its dialog, so the switchers never touch a widget.
class IControlHost
{
public:
    virtual ~IControlHost() = default;

    // Enables or disables control nID; a host without that control does nothing.
    virtual void EnableControl(int nID, bool bEnable) = 0;
};
