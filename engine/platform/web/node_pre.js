// Runs before the program's own JavaScript. Under node (headless replays) the wasm and the content
// package are read from beside this script, wherever node was started from; the page fetches them.
if (typeof window === 'undefined' && typeof process === 'object' && process.versions && process.versions.node) {
  var Module = (function () {
    var fs = require('fs');
    var read = function (name) {
      var b = fs.readFileSync(__dirname + '/' + name);
      return b.buffer.slice(b.byteOffset, b.byteOffset + b.length);
    };
    return {
      wasmBinary: new Uint8Array(read('strokefall.wasm')),
      getPreloadedPackage: function (name) { return read(name.replace(/^.*\//, '')); },
    };
  })();
}
