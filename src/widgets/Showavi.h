#pragma once

class QWidget;

// The kinds of wait animation; the first is the one shown while a screen connects.
enum class TShowAvi { CopyFile, CopyFiles, FindFile, DeleteFile };

// Shows a small wait animation over the host's main window (HostWindow). Calls nest: only
// the outermost pair shows and removes it; an unpaired DeactiveShowAvi does nothing.
// Without a registered main window only the count is kept.
void ActiveShowAvi(TShowAvi kind);
void DeactiveShowAvi();

// How many ActiveShowAvi calls are still open, and the animation's widget while shown.
int ShowAviDepth();
QWidget* ShowAviWidget();

// ActiveShowAvi for the life of the scope; DeactiveShowAvi on every exit, failures included.
class ShowAviScope
{
public:
    explicit ShowAviScope(TShowAvi kind) { ActiveShowAvi(kind); }
    ~ShowAviScope() { DeactiveShowAvi(); }
    ShowAviScope(const ShowAviScope&) = delete;
    ShowAviScope& operator=(const ShowAviScope&) = delete;
};
