// painter.js: draws the game's pictures into the page's canvas, on a
// worker of its own, so that the page's thread draws nothing: it only
// hears that a picture is there. The page hands the painter the canvas and
// the program's memory once; from then on it waits for the library's
// frame count to move, and copies the framebuffer into the canvas as soon
// as it does.
'use strict';

// The library's screen state, in 32-bit words as it lays it out (the
// site's build checks every one of these against its C structure).
const SCREEN_FRAME = 0, SCREEN_W = 1, SCREEN_H = 2, SCREEN_DEPTH = 3, SCREEN_PITCH = 4;
const SCREEN_PIXELS = 5, SCREEN_R_SHIFT = 6, SCREEN_G_SHIFT = 7, SCREEN_B_SHIFT = 8;

// Colour fields widened to 8 bits as the library reads them back.
const scale5 = Array.from({length: 32}, (_, i) => Math.floor(i * 255 / 31));
const scale6 = Array.from({length: 64}, (_, i) => Math.floor(i * 255 / 63));

let canvas = null;   // the page's canvas, handed over
let context = null;
let heap = null;     // the program's memory, as unsigned 32-bit words
let words = null;    // the same, signed, as Atomics.waitAsync takes them
let screen = 0;      // word index of the screen's state
let image = null;    // the canvas's pixels, filled from the framebuffer
let shownFrame = -1; // the frame count of the picture in the canvas
let table = null;    // a 16-bit pixel's canvas word, for every pixel value
let tableFor = '';   // the depth and fields the table was made for

// wordTable: the canvas's word (red, green, blue and opaque, in memory
// order) of every 16-bit pixel at this depth and with these fields: a
// picture is then one look-up a pixel, which keeps a click's picture a
// millisecond sooner than working out each field.
function wordTable(depth, shift) {
  const key = `${depth} ${shift.r} ${shift.g} ${shift.b}`;
  if (key === tableFor)
    return table;
  const green = depth === 16 ? scale6 : scale5;
  const greenMask = depth === 16 ? 63 : 31;
  table = new Uint32Array(65536);
  for (let c = 0; c < 65536; c++)
    table[c] = 0xFF000000 | scale5[c >> shift.b & 31] << 16 | green[c >> shift.g & greenMask] << 8 |
               scale5[c >> shift.r & 31];
  tableFor = key;
  return table;
}

// copy: the framebuffer into the canvas, at the depth the game set and
// with each colour field where the library packs it. The page hears of
// each picture, with the size when it is new, so that it shows the canvas
// and lays it out.
function copy(w, h, depth, pitch, pixels, shift) {
  let told = {};
  if (canvas.width !== w || canvas.height !== h || !image) {
    canvas.width = w;
    canvas.height = h;
    image = context.createImageData(w, h);
    told = {w, h};
  }
  const out = image.data;
  const size = depth === 24 ? 3 : depth === 32 ? 4 : 2;
  if (size === 2 && pixels % 2 === 0 && pitch % 2 === 0) {
    const words = wordTable(depth, shift);
    const from = new Uint16Array(heap.buffer);
    const to = new Uint32Array(out.buffer);
    for (let y = 0, o = 0; y < h; y++)
      for (let x = 0, p = (pixels + y * pitch) / 2; x < w; x++)
        to[o++] = words[from[p++]];
  } else {
    const bytes = new Uint8Array(heap.buffer);
    const green = depth === 16 ? scale6 : scale5;
    for (let y = 0, o = 0; y < h; y++) {
      for (let x = 0, p = pixels + y * pitch; x < w; x++, o += 4, p += size) {
        const c = bytes[p] | bytes[p + 1] << 8 | (size > 2 ? bytes[p + 2] << 16 : 0);
        if (size === 2) {
          out[o] = scale5[c >> shift.r & 31];
          out[o + 1] = green[c >> shift.g & (depth === 16 ? 63 : 31)];
          out[o + 2] = scale5[c >> shift.b & 31];
        } else {
          out[o] = c >> shift.r & 255;
          out[o + 1] = c >> shift.g & 255;
          out[o + 2] = c >> shift.b & 255;
        }
        out[o + 3] = 255;
      }
    }
  }
  context.putImageData(image, 0, 0);
  postMessage(told);
}

// paint: the screen again if it has been drawn on since the last copy.
// Gives the frame count painted.
function paint() {
  const frame = Atomics.load(heap, screen + SCREEN_FRAME);
  const w = Atomics.load(heap, screen + SCREEN_W);
  if (w > 0 && frame !== shownFrame) {
    shownFrame = frame;
    copy(w, heap[screen + SCREEN_H], heap[screen + SCREEN_DEPTH], heap[screen + SCREEN_PITCH],
         heap[screen + SCREEN_PIXELS],
         {r: heap[screen + SCREEN_R_SHIFT], g: heap[screen + SCREEN_G_SHIFT],
          b: heap[screen + SCREEN_B_SHIFT]});
  }
  return frame;
}

// nextFrame: calls back at the worker's next animation frame, or as
// often where a worker has none.
const nextFrame = self.requestAnimationFrame ? (f) => requestAnimationFrame(f) : (f) => setTimeout(f, 16);

// watch: paints, then sleeps until the library wakes it at the end of its
// next drawing, so a picture reaches the canvas as soon as it is drawn.
// While the count is still moving (a drawing under way, or one after
// another), the next paint waits for the next animation frame, which also
// lets the canvas show what was painted. A browser that cannot wait
// without blocking the worker (a blocked worker never shows its canvas)
// looks once every animation frame.
//
// WebKit on a busy machine now and then leaves a wait unanswered though
// the count has moved and the library has woken it, until the worker has
// some other task to run, and the painter has none: the screen would stay
// on one picture for good. So while it waits the painter also looks at
// every animation frame, and the first to see the count move paints; the
// other finds a newer wait begun and stops.
let waits = 0;  // the waits begun so far

function watch() {
  const frame = paint();
  const wait = Atomics.waitAsync ? Atomics.waitAsync(words, screen + SCREEN_FRAME, frame) : null;
  if (!wait || !wait.async) {
    nextFrame(watch);
    return;
  }
  const mine = ++waits;
  wait.value.then(() => {
    if (mine === waits)
      watch();
  });
  nextFrame(function look() {
    if (mine !== waits)
      return;
    if (Atomics.load(heap, screen + SCREEN_FRAME) !== frame)
      watch();
    else
      nextFrame(look);
  });
}

onmessage = (event) => {
  canvas = event.data.canvas;
  context = canvas.getContext('2d');
  heap = new Uint32Array(event.data.memory);
  words = new Int32Array(event.data.memory);
  screen = event.data.screen;
  watch();
};
