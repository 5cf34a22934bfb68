// SDL's audio is built from its own sources, not as the toolchain's port, so the JavaScript it
// calls is not pulled in for it: the context that resumes on the first touch and the dynCall
// through which the mixing callback runs. Naming them as dependencies of one empty function, and
// that function at the link, brings them in.
mergeInto(LibraryManager.library, {
  strokefall_sdl_audio__deps: ['$autoResumeAudioContext', '$dynCall'],
  strokefall_sdl_audio: function() {},
});
