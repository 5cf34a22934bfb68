#pragma once
// `strokefall --edit NAME`: the stage editor in a window.
#include <string>

#include "tools/editor/editor_session.h"

namespace editor {

struct EditorWindowOptions {
    EditorOptions session;
    int width = 1600;
    int height = 1000;
    /// Write the last frame drawn to this PNG on exit (with `frames`, after that many).
    std::string screenshot;
    int frames = -1;
};

/// Opens the editor's window on OPTIONS.session.scene and runs it until it is closed. Returns
/// the process's exit status (0; 1 when the window or the stage could not be opened).
int runEditor(const EditorWindowOptions& options);

}  // namespace editor
