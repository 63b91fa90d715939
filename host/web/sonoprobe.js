// The page's side of the web host (built into sonoprobe.js ahead of the program): the canvas,
// the key and pointer events, the waits, the sound's AudioContext and worklet, the files in
// IndexedDB, and the settings from the page's URL query.
'use strict';

Module.sonoprobe = (() => {
  const width = 640, height = 480;
  const filesDir = '/files';           // the program's current directory, kept in IndexedDB
  const events = [];                   // [kind, a, b, c], as host/web/host_web.cpp reads them
  const EV = {keyDown: 1, keyUp: 2, move: 3, buttons: 4, modifiers: 5, close: 6};
  let wake = null;                     // resolves a wait when an event comes
  let open = false;
  const S = {output: '', exitStatus: null, frames: 0};

  // ---- Canvas ----
  const canvas = () => Module.canvas || document.getElementById('screen');
  let context = null, image = null;
  S.showFrame = (ptr, arrow, arrowX, arrowY) => {
    S.arrow = arrow ? {x: arrowX, y: arrowY} : null;
    if (S.firstFrameMs === undefined) S.firstFrameMs = performance.now();
    const c = canvas();
    if (!c) return;
    if (!context) {
      context = c.getContext('2d', {alpha: false});
      image = context.createImageData(width, height);
    }
    image.data.set(HEAPU8.subarray(ptr, ptr + width * height * 4));
    context.putImageData(image, 0, 0);
    S.frames++;
  };
  // Whole-number scales only, so that every surface pixel is a sharp square.
  S.fit = () => {
    const c = canvas();
    if (!c) return;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth / width, (innerHeight - 48) / height)));
    c.style.width = width * scale + 'px';
    c.style.height = height * scale + 'px';
  };
  S.setOpen = (o) => { open = !!o; };

  // ---- Waits ----
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const r = turns.shift(); if (r) r(); };
  S.turns = 0;   // the turns the program gave the browser (yields and waits), for the tests
  S.yieldTurn = () => new Promise((r) => { S.turns++; turns.push(r); channel.port2.postMessage(0); });
  S.waitEvent = (ms) => new Promise((r) => {
    S.turns++;
    if (events.length) return r();
    const timer = setTimeout(() => { wake = null; r(); }, ms);
    wake = () => { clearTimeout(timer); wake = null; r(); };
  });
  const push = (e) => {
    events.push(e);
    if (wake) wake();
  };
  S.nextEvent = (ptr) => {
    const e = events.shift();
    if (!e) return 0;
    for (let i = 0; i < 4; i++) HEAP32[(ptr >> 2) + i] = e[i] || 0;
    return 1;
  };

  // ---- Keys: the page's key codes as the host keymap's (SDL2's published values) ----
  const scancode = (n) => (n | (1 << 30)) >>> 0;
  const keyCodes = {
    Enter: 13, Escape: 27, Backspace: 8, Tab: 9, Space: 32, Delete: 127,
    Minus: 45, Equal: 61, BracketLeft: 91, BracketRight: 93, Backslash: 92, Semicolon: 59,
    Quote: 39, Backquote: 96, Comma: 44, Period: 46, Slash: 47,
    Insert: scancode(73), Home: scancode(74), PageUp: scancode(75), End: scancode(77),
    PageDown: scancode(78), ArrowRight: scancode(79), ArrowLeft: scancode(80),
    ArrowDown: scancode(81), ArrowUp: scancode(82), NumpadDivide: scancode(84),
    NumpadMultiply: scancode(85), NumpadSubtract: scancode(86), NumpadAdd: scancode(87),
    NumpadEnter: scancode(88), Numpad0: scancode(98), NumpadDecimal: scancode(99),
  };
  for (let i = 1; i <= 9; i++) keyCodes['Numpad' + i] = scancode(88 + i);
  for (let i = 1; i <= 10; i++) keyCodes['F' + i] = scancode(57 + i);
  for (let i = 0; i < 26; i++) keyCodes['Key' + String.fromCharCode(65 + i)] = 97 + i;
  for (let i = 0; i <= 9; i++) keyCodes['Digit' + i] = 48 + i;
  const modifiers = (e) => {
    const lock = (name) => (e.getModifierState && e.getModifierState(name));
    return (e.shiftKey ? 0x0001 : 0) | (e.ctrlKey ? 0x0040 : 0) | (e.altKey ? 0x0100 : 0) |
           (lock('NumLock') ? 0x1000 : 0) | (lock('CapsLock') ? 0x2000 : 0) | (lock('ScrollLock') ? 0x8000 : 0);
  };
  S.keyCodes = keyCodes;

  // ---- Sound ----
  const chipRate = 49716;
  const lagMs = 120;   // writes may come this late (a busy page) and still sound on time
  // gesture: the user has clicked or typed, so the context may run; lastSend: when writes came.
  const audio = {context: null, worklet: null, node: null, capture: null, pending: [], starting: null,
                 gesture: false, lastSend: 0};
  S.audioLagMs = () => lagMs + (audio.context && audio.context.baseLatency ? audio.context.baseLatency * 1000 : 0);
  // One context for the chip and the capture, whichever is opened first.
  const audioContext = () => {
    if (!audio.context) {
      audio.context = new AudioContext({sampleRate: chipRate, latencyHint: 'interactive'});
      audio.worklet = audio.context.audioWorklet.addModule('worklet.js');
    }
    return audio.context;
  };
  S.audioOpen = () => {
    if (typeof AudioWorkletNode === 'undefined') return 0;
    const ctx = audioContext();
    audio.starting = Promise.all([audio.worklet,
                                  WebAssembly.compileStreaming(fetch('chip.wasm'))])
      .then(([, module]) => {
        const node = new AudioWorkletNode(ctx, 'sonoprobe-chip', {
          numberOfInputs: 0, outputChannelCount: [1],
          processorOptions: {lagSamples: Math.round(lagMs * chipRate / 1000)}});
        node.connect(ctx.destination);
        node.port.onmessage = (e) => {
          if (e.data.resting && !audio.capture && performance.now() - audio.lastSend > 1000 &&
              ctx.state === 'running') ctx.suspend();
        };
        node.port.postMessage({module});
        audio.node = node;
        for (const m of audio.pending) node.port.postMessage(m);
        audio.pending = [];
        S.audioNode = node;
      })
      .catch((err) => Module.printErr('Sonoprobe: the page plays no sound (' + err + ')'));
    return 1;
  };
  S.audioClose = () => {
    if (audio.context) audio.context.close();
    audio.context = audio.node = null;
  };

  // The line input: the browser's input (getUserMedia: a secure context, https or localhost,
  // and the user's leave) through a capture worklet, whose blocks go to the program whenever it
  // gives the page a turn. The context runs while it captures (no rest), so that the input goes
  // on arriving. What the browser would do to a voice (echo cancelling, noise suppression,
  // automatic gain) is asked off: it is a measurement.
  const captureFail = (why) => Module.printErr('Sonoprobe: the line input reads silence (' + why + ')');
  S.captureOpen = (whyPtr, whySize) => {
    const refuse = (why) => { stringToUTF8(why, whyPtr, whySize); return 0; };
    if (typeof AudioWorkletNode === 'undefined') return refuse('this browser has no AudioWorklet');
    if (!window.isSecureContext || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      return refuse('the browser gives a page its input only over https or from localhost');
    const ctx = audioContext();
    const take = Module._sonoprobe_capture_take;
    const buffer = Module._sonoprobe_capture_buffer() >> 1;
    const blockFrames = Module._sonoprobe_capture_buffer_frames();
    const capture = {stream: null, node: null, blocks: 0};
    audio.capture = capture;
    navigator.mediaDevices.getUserMedia({audio: {echoCancellation: false, noiseSuppression: false,
                                                 autoGainControl: false, channelCount: 1}})
      .then((stream) => {
        capture.stream = stream;
        return audio.worklet.then(() => stream);
      })
      .then((stream) => {
        if (audio.capture !== capture) { stream.getTracks().forEach((t) => t.stop()); return; }
        const node = new AudioWorkletNode(ctx, 'sonoprobe-capture', {
          numberOfInputs: 1, numberOfOutputs: 0, processorOptions: {blockFrames}});
        node.port.onmessage = (e) => {
          if (audio.capture !== capture) return;
          HEAP16.set(e.data, buffer);
          take(e.data.length);
          capture.blocks++;
        };
        ctx.createMediaStreamSource(stream).connect(node);
        capture.node = node;
        if (audio.gesture && ctx.state !== 'running') ctx.resume();
      })
      .catch((err) => captureFail(err && err.name === 'NotAllowedError' ? 'the browser was not allowed the input'
                                                                           : String(err)));
    return ctx.sampleRate;
  };
  S.captureClose = () => {
    const capture = audio.capture;
    audio.capture = null;
    if (!capture) return;
    if (capture.node) capture.node.disconnect();
    if (capture.stream) capture.stream.getTracks().forEach((t) => t.stop());
  };
  // Sleeps of the program's clock: the page's timer for the most of a long one while the page
  // is shown (a hidden page's timers are held back to once a second), and message turns for
  // the rest, which nothing holds back.
  S.sleep = (ms) => (ms >= 6 && !document.hidden
    ? new Promise((r) => { S.turns++; setTimeout(r, ms - 4); })
    : S.yieldTurn());
  S.audioSend = (ptr, count, now) => {
    const writes = Array.from(HEAPF64.subarray(ptr >> 3, (ptr >> 3) + count * 3));
    const m = {writes, now};
    audio.lastSend = performance.now();
    if (audio.gesture && audio.context && audio.context.state === 'suspended') audio.context.resume();
    if (audio.node) audio.node.port.postMessage(m);
    else audio.pending.push(m);
  };
  // Browsers start an AudioContext only after the user's first click or key.
  const resumeAudio = () => {
    audio.gesture = true;
    if (audio.context && audio.context.state !== 'running') audio.context.resume();
  };
  S.audio = audio;

  // ---- Files ----
  let syncing = false, syncAgain = false;
  S.sync = () => {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, () => { syncing = false; if (syncAgain) { syncAgain = false; S.sync(); } });
  };
  S.files = () => FS.readdir(filesDir).filter((n) => n !== '.' && n !== '..' &&
                                                     FS.isFile(FS.stat(filesDir + '/' + n).mode));
  S.download = (name) => {
    const path = name.startsWith('/') ? name : FS.cwd() + '/' + name;
    const blob = new Blob([FS.readFile(path)], {type: 'application/octet-stream'});
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = path.split('/').pop();
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    S.sync();
  };
  S.upload = async (file) => {
    const data = new Uint8Array(await file.arrayBuffer());
    FS.writeFile(filesDir + '/' + file.name, data);
    S.sync();
  };

  // ---- Start-up: files from IndexedDB, the settings from the query ----
  const query = new URLSearchParams(location.search);
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir(filesDir);
    FS.mount(IDBFS, {}, filesDir);
    addRunDependency('sonoprobe-files');
    FS.syncfs(true, (err) => {
      if (err) Module.printErr('Sonoprobe: the stored files could not be read (' + err + ')');
      FS.chdir(filesDir);
      removeRunDependency('sonoprobe-files');
    });
    // ?dut=lowpass:1000:1 is SONOPROBE_DUT=lowpass:1000:1; the program checks every value as it
    // checks its environment. A script is fetched first (from the page's server, or a data: URL).
    query.forEach((value, name) => {
      const setting = 'SONOPROBE_' + name.toUpperCase();
      if (setting === 'SONOPROBE_SCRIPT' && value !== '') {
        const path = '/input/' + (value.startsWith('data:') ? 'script.txt' : value.split('/').pop() || 'script.txt');
        ENV[setting] = path;
        addRunDependency('sonoprobe-script');
        fetch(value).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(r.status)))
          .then((b) => { FS.mkdirTree('/input'); FS.writeFile(path, new Uint8Array(b)); })
          .catch(() => Module.printErr('Sonoprobe: the script ' + value + ' could not be fetched'))
          .finally(() => removeRunDependency('sonoprobe-script'));
      } else {
        ENV[setting] = value;
      }
    });
  });
  const say = (text) => {
    S.output += text + '\n';
    const out = document.getElementById('output');
    if (out) out.textContent += text + '\n';
  };
  Module.print = say;
  Module.printErr = say;
  Module.onExit = (status) => { S.exitStatus = status; S.sync(); say('[the program ended: status ' + status + ']'); };
  Module.arguments = [];
  // The program's exit unwinds the wasm with emscripten's ExitStatus, which is no error.
  addEventListener('unhandledrejection', (e) => { if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault(); });
  addEventListener('error', (e) => { if (e.error && e.error.name === 'ExitStatus') e.preventDefault(); });

  // ---- Page events ----
  addEventListener('DOMContentLoaded', () => {
    const c = canvas();
    S.fit();
    addEventListener('resize', S.fit);
    addEventListener('keydown', (e) => {
      resumeAudio();
      if (!open || e.target.tagName === 'INPUT') return;
      const code = keyCodes[e.code];
      if (code === undefined) { push([EV.modifiers, 0, modifiers(e), 0]); return; }
      e.preventDefault();   // F1, Alt-X and the rest belong to the program, not the browser
      push([EV.keyDown, code, modifiers(e), 0]);
    });
    addEventListener('keyup', (e) => { if (open) push([EV.keyUp, 0, modifiers(e), 0]); });
    const at = (e) => {
      const r = c.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * width / r.width), Math.floor((e.clientY - r.top) * height / r.height)];
    };
    const buttons = (e) => (e.buttons & 1 ? 1 : 0) | (e.buttons & 2 ? 2 : 0) | (e.buttons & 4 ? 4 : 0);
    c.addEventListener('mousemove', (e) => { const [x, y] = at(e); push([EV.move, x, y, 0]); });
    c.addEventListener('mousedown', (e) => { resumeAudio(); c.focus(); const [x, y] = at(e); push([EV.buttons, x, y, buttons(e)]); e.preventDefault(); });
    c.addEventListener('mouseup', (e) => { const [x, y] = at(e); push([EV.buttons, x, y, buttons(e)]); });
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    const upload = document.getElementById('upload');
    if (upload) upload.addEventListener('change', () => { for (const f of upload.files) S.upload(f); upload.value = ''; });
    const list = document.getElementById('files');
    const refresh = () => {
      if (!list) return;
      let names = [];
      try { names = S.files(); } catch (e) { return; }
      if (names.join('/') === list.dataset.names) return;
      list.dataset.names = names.join('/');
      list.replaceChildren(...names.map((n) => { const o = document.createElement('option'); o.textContent = n; return o; }));
    };
    const save = document.getElementById('download');
    if (save) save.addEventListener('click', () => { if (list && list.value) S.download(filesDir + '/' + list.value); });
    if (list) list.addEventListener('focus', refresh);
    setInterval(() => { refresh(); S.sync(); }, 5000);
    addEventListener('pagehide', () => S.sync());
  });
  return S;
})();
