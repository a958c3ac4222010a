// runner.js: the game's program, on a worker of its own, so that the
// page's thread neither compiles nor starts it. Once the program has
// started it tells the page where the library's input ring and screen
// state lie in its memory; it tells it too how the program ended.
'use strict';

// The library's threads load the program's script itself, not this one.
self.Module = {
  mainScriptUrlOrBlob: 'quarryfuse.js',
  onRuntimeInitialized: () => postMessage({
    started: {memory: Module.HEAPU8.buffer, ring: Module._web_input_ring(),
              screen: Module._web_screen_state()},
  }),
  onExit: () => postMessage({ended: true}),
  onAbort: (what) => postMessage({failed: String(what)}),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};

importScripts('quarryfuse.js');
