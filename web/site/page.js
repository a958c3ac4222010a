// page.js: the page's glue around the game. Presses and releases go in
// through a ring in the program's shared memory, the pointer's place
// through one word of it; the painter (painter.js), a worker of its own,
// copies pictures from the library's framebuffer into the canvas. The game
// itself runs unchanged on workers of its own, each started by the page.
'use strict';

(function () {
  // The library's shared state, in 32-bit words as it lays it out (the
  // site's build checks every one of these against its C structures).
  const KEY_DOWN = 1, KEY_UP = 2, BUTTON_DOWN = 3, BUTTON_UP = 4, RELEASE_ALL = 5;  // ring events
  const QUEUE_SIZE = 256;                                      // events in the ring
  const RING_HEAD = 0, RING_TAIL = 1, RING_POINTER = 2, RING_EVENT = 3, EVENT_WORDS = 4;
  const SCREEN_POINTER_SHOWN = 9;
  const LEFT = 0, RIGHT = 1, BUTTONS = 3;                      // the library's buttons, by number
  const DOM_SPACE = 32, DOM_ESCAPE = 27;                       // DOM key codes
  const LONG_PRESS_MS = 500;     // a finger held this long flags
  const CELL = 20;               // the game's cells, in its pixels
  const CONTROLS_GAP = 16;       // CSS pixels between the board and the controls (the CSS's gap)
  const WHOLE_COST = 10;         // a touch screen's board gives up at most a tenth of its size to stay whole
  const ARMED_MS = 3000;         // the end control waits this long for its second tap
  const END_WORDS = 'End the game', ARMED_WORDS = 'Tap again to end the game';

  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const quit = document.getElementById('quit');

  let heap = null;     // the program's memory, as unsigned 32-bit words
  let words = null;    // the same, signed, as Atomics.notify takes them
  let ring = 0;        // word index of the input ring
  let screen = 0;      // word index of the screen's state
  let painter = null;  // the worker that draws into the canvas
  let update = 0;      // the animation frame asked for after a picture, or 0
  let size = {w: canvas.width, h: canvas.height};  // the game's screen, in its pixels
  let buttons = 0;     // the buttons the game was last told of, as bits (1 << button)
  let waiting = [];    // events that did not fit in the ring yet, in order
  let pointerAt = -1;  // the pointer's place not yet written (behind waiting events), or -1
  let retry = 0;       // the timer that offers the waiting events again, or 0

  // say: a sentence in place of the game.
  function say(text) {
    status.textContent = text;
  }

  // Where the game plays, for a browser that cannot play it.
  const BROWSERS = 'Quarryfuse plays in current Chromium, Firefox and Safari and the browsers ' +
                   'built on them; not in GNOME Web or other WebKitGTK and WPE browsers.';

  // missing: what this browser lacks for the game, in plain words, or ''.
  function missing() {
    if (typeof WebAssembly !== 'object')
      return 'This browser cannot run WebAssembly, which Quarryfuse needs. ' + BROWSERS;
    if (window.crossOriginIsolated && typeof SharedArrayBuffer !== 'function')
      return 'This browser keeps shared memory (SharedArrayBuffer) from the page even though ' +
             'the page is cross-origin isolated, and Quarryfuse\'s threads need it. ' + BROWSERS;
    if (!window.crossOriginIsolated || typeof SharedArrayBuffer !== 'function')
      return 'Quarryfuse needs threads shared with the page, which this browser allows only ' +
             'on a cross-origin isolated page: the site must be served with the headers ' +
             'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.';
    try {
      new WebAssembly.Memory({initial: 1, maximum: 1, shared: true});
    } catch (e) {
      return 'This browser cannot share WebAssembly memory between threads, which Quarryfuse ' +
             'needs. ' + BROWSERS;
    }
    if (!canvas.transferControlToOffscreen)
      return 'This browser cannot hand a canvas to a worker (OffscreenCanvas), which Quarryfuse ' +
             'draws with. ' + BROWSERS;
    return '';
  }

  // send: one event into the ring. One that does not fit waits here, in
  // order, until the game has taken enough: none is ever dropped.
  function send(kind, a, b, c) {
    if (!heap)
      return;
    waiting.push([kind, a, b, c]);
    flush();
  }

  // flush: what waits, into the ring as far as it goes, and then the
  // pointer's place, which must not overtake the presses before it.
  function flush() {
    if (!heap)
      return;
    while (waiting.length && put(waiting[0]))
      waiting.shift();
    if (waiting.length) {
      retry = retry || setTimeout(() => { retry = 0; flush(); }, 10);
      return;
    }
    if (pointerAt >= 0) {
      Atomics.store(heap, ring + RING_POINTER, pointerAt);
      // The library follows the pointer now, not at its next tick: a press
      // or release where the pointer has just come waits for that move.
      Atomics.notify(words, ring + RING_HEAD);
      pointerAt = -1;
    }
  }

  // put: one event into the ring; false if it is full.
  function put(event) {
    const head = Atomics.load(heap, ring + RING_HEAD);
    const tail = Atomics.load(heap, ring + RING_TAIL);
    if ((head - tail) >>> 0 >= QUEUE_SIZE)
      return false;
    const at = ring + RING_EVENT + EVENT_WORDS * (head & (QUEUE_SIZE - 1));
    heap.set(event, at);
    Atomics.store(heap, ring + RING_HEAD, head + 1);
    Atomics.notify(words, ring + RING_HEAD);  // the library takes it now, not at its next tick
    return true;
  }

  // move: the pointer is now at this place of the game's screen.
  function move(at) {
    if (!heap)
      return;
    pointerAt = ((at.y << 16) | at.x) >>> 0;
    flush();
  }

  // press, release: a button changes where the pointer is.
  function press(button, at) {
    move(at);
    send(BUTTON_DOWN, button, at.x, at.y);
  }

  function release(button, at) {
    move(at);
    send(BUTTON_UP, button, at.x, at.y);
  }

  // --- pictures out ---

  // paint: the painter draws the canvas from the program's memory from
  // now on; it tells of each picture, and of each new size of the screen
  // with its first picture.
  function paint(memory) {
    const offscreen = canvas.transferControlToOffscreen();
    painter = new Worker('painter.js');
    painter.onmessage = (event) => {
      if (!heap)
        return;  // the game has ended
      if (event.data.w) {
        // Laid out while still hidden: a canvas shown at its old size first
        // could widen a phone's page, and the board would be fitted to that.
        size = event.data;
        fit();
        canvas.hidden = false;
        say('');
      }
      // WebKit shows a worker's picture only when it next updates the
      // page's rendering, and an idle page makes none: ask for one.
      update = update || requestAnimationFrame(() => { update = 0; });
    };
    painter.onerror = (event) => failed(event.message || 'the painter stopped');
    painter.postMessage({canvas: offscreen, memory, screen}, [offscreen]);
  }

  // fit: the board as large as the room beside the page's controls
  // holds it. A desktop keeps it crisp: a whole multiple of its size in
  // CSS pixels where one fits, else in device pixels, else as large as it
  // fits. A touch screen's board is as large as the screen allows, since a
  // finger needs every bit of a cell: a whole multiple in device pixels
  // only where that costs less than a tenth of the size, else the size
  // that fits in whole device pixels, drawn nearest-neighbour (the CSS's
  // image-rendering), so no game pixel is more than one device pixel wider
  // than another.
  function fit() {
    const frame = getComputedStyle(canvas.parentElement);
    const beside = frame.flexDirection === 'row';
    const controls = quit.hidden ? 0 : (beside ? quit.offsetWidth : quit.offsetHeight) + CONTROLS_GAP;
    const width = window.innerWidth - parseFloat(frame.paddingLeft) - parseFloat(frame.paddingRight) -
                  (beside ? controls : 0);
    const height = window.innerHeight - parseFloat(frame.paddingTop) - parseFloat(frame.paddingBottom) -
                   (beside ? 0 : controls);
    const room = Math.max(Math.min(width, height), 0);
    const ratio = window.devicePixelRatio || 1;
    const device = Math.floor(room * ratio);
    const whole = Math.floor(device / size.w) * size.w;
    let side;
    if (window.matchMedia('(pointer: coarse)').matches)
      side = (whole > 0 && device - whole < device / WHOLE_COST ? whole : device) / ratio;
    else
      side = Math.floor(room / size.w) * size.w || whole / ratio || room;
    canvas.style.width = side + 'px';
    canvas.style.height = side * size.h / size.w + 'px';
  }

  // --- events in ---

  // place: the pointer's position on the game's screen, in its pixels.
  function place(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * size.w / box.width);
    const y = Math.floor((event.clientY - box.top) * size.h / box.height);
    return {
      x: Math.min(Math.max(x, 0), size.w - 1),
      y: Math.min(Math.max(y, 0), size.h - 1),
      inside: x >= 0 && y >= 0 && x < size.w && y < size.h,
    };
  }

  // mouse: a move or a change of buttons. Outside the board a move is
  // not the game's, unless a button went down on the board.
  function mouse(event) {
    const at = place(event);
    const held = event.buttons & 7;
    if (!at.inside && !buttons && !held)
      return;
    move(at);
    for (let button = 0; button < BUTTONS; button++) {
      const bit = 1 << button;
      if ((held ^ buttons) & bit)
        (held & bit ? press : release)(button, at);
    }
    buttons = held;
    if (event.type === 'pointerdown') {
      canvas.focus();
      canvas.setPointerCapture(event.pointerId);
    }
  }

  // click: a press at one place and its release at another (the same
  // place for a click that counts), together: the library holds the press
  // long enough for the game to see it.
  function click(button, from, to) {
    press(button, from);
    release(button, to);
  }

  // pointerShown: whether the game shows its pointer; it hides it while
  // it waits for a key, on the title and the end screen.
  function pointerShown() {
    return heap[screen + SCREEN_POINTER_SHOWN] !== 0;
  }

  // A finger on the board: a tap is a left click, a finger held on its
  // cell a long press, which flags at once. As with the mouse, where the
  // finger lifts decides: on another cell it takes the click back; back on
  // its own after a slide away, it still clicks, or flags if it was down
  // the long press's time. While the game waits for a key, a tap is that
  // key, and no press reaches the board.
  let finger = null;   // {id, from, at, timer, done, key}

  function sameCell(a, b) {
    return Math.floor(a.x / CELL) === Math.floor(b.x / CELL) &&
           Math.floor(a.y / CELL) === Math.floor(b.y / CELL);
  }

  // tapKey: a tap while the game's pointer was away. On the desktop a key
  // pressed while the game waits for one, or while the end screen's mesh
  // is drawn (it is kept until the wait begins), ends the wait; a tap
  // there is that key. The pointer is also away for a moment around each
  // picture the game shows in play: a tap that finds it back by the lift
  // was meant for the board, and is a click.
  function tapKey(from, to) {
    if (pointerShown()) {
      if (sameCell(from, to))
        click(LEFT, from, to);
      return;
    }
    send(KEY_DOWN, DOM_SPACE, 32, 0);
    send(KEY_UP, DOM_SPACE, 0, 0);
  }

  function touchDown(event) {
    if (!event.isPrimary || finger)
      return;  // a second finger is not the player's
    const at = place(event);
    finger = {id: event.pointerId, from: at, at, done: false, key: false, timer: 0,
              since: event.timeStamp};
    canvas.setPointerCapture(event.pointerId);
    if (!pointerShown()) {
      finger.done = finger.key = true;  // a key, if the pointer is still away at the lift
      return;
    }
    move(at);
    finger.timer = setTimeout(() => {
      if (!sameCell(finger.at, finger.from))
        return;  // away from its cell: its lift decides
      finger.done = true;
      click(RIGHT, finger.from, finger.from);
    }, LONG_PRESS_MS);
  }

  function touchMove(event) {
    if (!finger || event.pointerId !== finger.id)
      return;
    finger.at = place(event);
    if (!finger.key)
      move(finger.at);  // the game's pointer follows the finger
  }

  function touchUp(event) {
    if (!finger || event.pointerId !== finger.id)
      return;
    clearTimeout(finger.timer);
    // A page busy past the half second may see the lift before its timer:
    // the finger's own times decide.
    const held = event.timeStamp - finger.since >= LONG_PRESS_MS;
    const lift = place(event);
    if (event.type === 'pointerup' && !finger.done && sameCell(lift, finger.from))
      click(held ? RIGHT : LEFT, finger.from, lift);
    if (finger.key && event.type === 'pointerup')
      tapKey(finger.from, lift);
    finger = null;
  }

  function pointer(event) {
    if (event.pointerType !== 'touch' && event.pointerType !== 'pen')
      mouse(event);
    else if (event.type === 'pointerdown')
      touchDown(event);
    else if (event.type === 'pointermove')
      touchMove(event);
    else
      touchUp(event);
    showTouchControls(event);
  }

  // showTouchControls: a player with only a touch screen has no Escape;
  // the page offers the same as a button.
  function showTouchControls(event) {
    if ((event.pointerType === 'touch' || event.pointerType === 'pen') && quit.hidden) {
      quit.hidden = false;
      fit();
    }
  }

  function endGame() {
    send(KEY_DOWN, DOM_ESCAPE, 27, 0);
    send(KEY_UP, DOM_ESCAPE, 0, 0);
  }

  // The end control takes two taps: the first turns it into a button
  // that says what the second does, and it turns back after a while, so a
  // finger that strays onto it never ends a game.
  let armed = 0;  // the timer that turns the armed end control back

  function endTapped() {
    if (!armed) {
      quit.textContent = ARMED_WORDS;
      armed = setTimeout(disarm, ARMED_MS);
      return;
    }
    disarm();
    endGame();
  }

  function disarm() {
    clearTimeout(armed);
    armed = 0;
    quit.textContent = END_WORDS;
  }

  // character: what the key types, if it is one character.
  function character(event) {
    return event.key.length === 1 ? event.key.codePointAt(0) : 0;
  }

  // The keys kept from the browser during play: those that would scroll
  // the page or leave it, and the ones the game stops or starts on. Every
  // other key does what it does on any page (F5, F11, F12, the system's
  // shortcuts), and every key still reaches the game.
  const PAGE_KEYS = new Set([' ', 'Spacebar', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                             'PageUp', 'PageDown', 'Home', 'End', 'Backspace', 'Escape', 'Enter']);
  const RIGHT_HAND = 256;    // marks the right Shift, Control or Alt to the library

  function keptFromBrowser(event) {
    return !event.ctrlKey && !event.metaKey && !event.altKey && PAGE_KEYS.has(event.key);
  }

  // domCode: the key's DOM code, with the right-hand modifiers told apart.
  function domCode(event) {
    return event.keyCode | (event.location === KeyboardEvent.DOM_KEY_LOCATION_RIGHT ? RIGHT_HAND : 0);
  }

  // Once the game has ended, the keys are the page's buttons' again.
  function keyDown(event) {
    if (!heap)
      return;
    if (keptFromBrowser(event))
      event.preventDefault();
    if (!event.repeat)
      send(KEY_DOWN, domCode(event), character(event), 0);
  }

  function keyUp(event) {
    if (!heap)
      return;
    if (keptFromBrowser(event))
      event.preventDefault();
    send(KEY_UP, domCode(event), 0, 0);
  }

  // letGo: the page lost the focus; nothing stays held.
  function letGo() {
    buttons = 0;
    if (finger)
      clearTimeout(finger.timer);
    finger = null;
    send(RELEASE_ALL, 0, 0, 0);
  }

  function listen() {
    canvas.addEventListener('pointerdown', pointer);
    canvas.addEventListener('pointerup', pointer);
    canvas.addEventListener('pointermove', pointer);
    // Chromium holds a mouse's moves for its next animation frame, and a
    // release let go just after a move then waits for it; the raw update
    // comes as the mouse moves.
    canvas.addEventListener('pointerrawupdate', (event) => {
      if (event.pointerType === 'mouse')
        mouse(event);
    });
    canvas.addEventListener('pointercancel', pointer);
    quit.addEventListener('click', endTapped);
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    window.addEventListener('keydown', keyDown);
    window.addEventListener('keyup', keyUp);
    window.addEventListener('blur', letGo);
    window.addEventListener('resize', fit);
    document.addEventListener('visibilitychange', () => { if (document.hidden) letGo(); });
  }

  // --- the program ---

  // started: the program runs; its memory and where its shared state lies
  // in it.
  function started() {
    const memory = Module.HEAPU8.buffer;
    heap = new Uint32Array(memory);
    words = new Int32Array(memory);
    ring = Module._web_input_ring() >>> 2;
    screen = Module._web_screen_state() >>> 2;
    listen();
    paint(memory);
  }

  function ended() {
    if (painter)
      painter.terminate();
    heap = null;
    waiting = [];
    pointerAt = -1;
    canvas.hidden = true;
    quit.hidden = true;
    say('The game has ended.');
    again.hidden = false;
    again.focus();
  }

  function failed(what) {
    canvas.hidden = true;
    say('Quarryfuse stopped: ' + what);
  }

  const REFUSED = 'This browser refuses the service worker that Quarryfuse needs on this ' +
                  'site (as some private windows do). Open the game in an ordinary window.';
  const INSECURE = 'Quarryfuse needs a secure page for its threads: open it from an https:// ' +
                   'address (or from this computer).';
  const START_WAIT_MS = 60000;  // a start this slow is told, though it may still come
  const LOADING = status.textContent;

  // starting: the game has not yet started nor ended.
  function starting() {
    return !heap && again.hidden;
  }

  // Whatever goes wrong before the game has started, a script or worker
  // that fails to load or a promise rejected, ends in words on the page,
  // not in "Loading" for ever.
  function startFailed(what) {
    if (starting())
      failed(String(what || 'an unknown error').replace(/\.$/, '') +
             '. Reload the page to try again.');
  }

  function watchStart() {
    window.addEventListener('error', (event) => startFailed(event.message || (event.error && event.error.message)));
    window.addEventListener('unhandledrejection', (event) => startFailed(event.reason && (event.reason.message || event.reason)));
    setTimeout(() => {
      if (starting() && canvas.hidden && status.textContent === LOADING)
        say('Quarryfuse has not started after a minute. Reload the page to try again.');
    }, START_WAIT_MS);
  }

  // isolate: the site's service worker keeps the files for play without
  // a network and, on a host that cannot send them, adds the isolation
  // headers; a page that it did not serve yet loads once more through it.
  // Gives 'reloading', 'refused' (no service worker here) or ''.
  async function isolate() {
    try {
      await navigator.serviceWorker.register('sw.js');
      await navigator.serviceWorker.ready;
    } catch (e) {
      return 'refused';
    }
    if (window.crossOriginIsolated || sessionStorage.getItem('quarryfuse-reloaded')) {
      sessionStorage.removeItem('quarryfuse-reloaded');
      return '';
    }
    sessionStorage.setItem('quarryfuse-reloaded', '1');
    location.reload();
    return 'reloading';
  }

  // The first page of a visit to a host without the isolation headers,
  // once it has loaded itself again through the service worker, stays in
  // the browser's back/forward cache, and Chromium brings it back, not
  // isolated, on the next reload, with the host there or gone. Brought
  // back, it loads once more, through the worker.
  function comeBack(event) {
    if (event.persisted && !window.crossOriginIsolated)
      location.reload();
  }

  // load: the game, once the service worker is ready. Not before, even
  // on a page isolated already: in Firefox, a program started while the
  // service worker was still installing now and then left the game on its
  // title for good, its input never read.
  async function load() {
    const worker = await isolate();
    if (worker === 'reloading')
      return;
    if (worker === 'refused' && !window.crossOriginIsolated) {
      say(window.isSecureContext ? REFUSED : INSECURE);
      return;
    }
    const lacking = missing();
    if (lacking) {
      say(lacking);
      return;
    }
    run();
  }

  // run: the program's runtime on the page's thread, its main on a worker
  // thread of its own. So every thread of the program is a worker that
  // the page itself starts: in Firefox, a worker that starts another
  // worker now and then never comes back from the start under load, and
  // the game then waits for good on a thread of its library (the title
  // shown, no input ever read) or never shows its first picture.
  function run() {
    window.Module = {
      onRuntimeInitialized: started,
      onExit: ended,
      onAbort: (what) => failed(String(what)),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    const script = document.createElement('script');
    script.src = 'quarryfuse.js';
    script.onerror = () => {
      if (starting())
        say('Quarryfuse could not be loaded. Reload the page to try again.');
    };
    document.body.appendChild(script);
  }

  again.addEventListener('click', () => location.reload());
  if (window.matchMedia('(any-pointer: coarse)').matches)
    quit.hidden = false;  // a touch screen has no Escape
  window.addEventListener('pageshow', comeBack);
  watchStart();
  load().catch((e) => startFailed(e && (e.message || e)));
})();
