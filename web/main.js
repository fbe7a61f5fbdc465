// The door's screen in the browser: an 80x25 terminal joined to the board by a WebSocket
// bridge that passes bytes both ways unchanged. The door sends UTF-8 and takes UTF-8 keys.
'use strict';

(() => {
  const COLUMNS = 80;
  const ROWS = 25;

  // The sixteen PC text colours, in the ANSI order the door's escapes name them.
  const theme = {
    foreground: '#AAAAAA', background: '#000000', cursor: '#AAAAAA', cursorAccent: '#000000',
    black: '#000000', red: '#AA0000', green: '#00AA00', yellow: '#AA5500',
    blue: '#0000AA', magenta: '#AA00AA', cyan: '#00AAAA', white: '#AAAAAA',
    brightBlack: '#555555', brightRed: '#FF5555', brightGreen: '#55FF55', brightYellow: '#FFFF55',
    brightBlue: '#5555FF', brightMagenta: '#FF55FF', brightCyan: '#55FFFF', brightWhite: '#FFFFFF',
  };

  // What each on-screen key types; arrows follow the terminal's cursor-key mode as a real key would.
  const arrows = { up: 'A', down: 'B', right: 'C', left: 'D' };
  const keyText = {
    enter: '\r', escape: '\x1b', backspace: '\x7f',
  };

  const screen = document.getElementById('screen');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const connection = document.getElementById('connection');
  const rendererName = document.getElementById('renderer');

  const term = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    scrollback: 0,
    theme,
    // DejaVu Sans Mono comes with every Debian desktop; Liberation Mono with Debian's Chromium.
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    // Bold is the bright colour on a PC screen, never a heavier face.
    drawBoldTextInBrightColors: true,
    fontWeight: 'normal',
    fontWeightBold: 'normal',
    // Box and block characters drawn by the renderer, so lines join across cells.
    customGlyphs: true,
    cursorBlink: false,
    allowProposedApi: false,
  });
  window.term = term;
  term.open(document.getElementById('terminal'));

  // The WebGL renderer draws box and block glyphs itself; the DOM renderer takes them from the
  // font, which leaves gaps between cells. The page says which one it got.
  function useWebgl() {
    try {
      const webgl = new WebglAddon.WebglAddon();
      webgl.onContextLoss(() => {
        webgl.dispose();
        rendererName.textContent = 'DOM (the WebGL context was lost)';
      });
      term.loadAddon(webgl);
      rendererName.textContent = 'WebGL';
    } catch (error) {
      rendererName.textContent = 'DOM (no WebGL: ' + error.message + ')';
    }
  }
  useWebgl();

  // The largest font size at which all 80 columns and 25 rows fit the space left for the
  // terminal. Cell sizes snap to device pixels, so the first guess is checked and stepped down.
  function fit() {
    const room = screen.getBoundingClientRect();
    const drawn = term.element.querySelector('.xterm-screen');
    if (room.width <= 0 || room.height <= 0 || !drawn) return;
    const measure = size => {
      term.options.fontSize = size;
      return drawn.getBoundingClientRect();
    };
    const reference = 20;
    const at = measure(reference);
    if (at.width <= 0 || at.height <= 0) return;
    const step = 0.5;
    let size = Math.floor(reference * Math.min(room.width / at.width, room.height / at.height) / step) * step;
    size = Math.max(size, 2);
    let box = measure(size);
    while (size > 2 && (box.width > room.width + 0.5 || box.height > room.height + 0.5)) {
      size -= step;
      box = measure(size);
    }
  }

  let fitPending = false;
  function fitSoon() {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(() => {
      fitPending = false;
      fit();
    });
  }
  window.addEventListener('resize', fitSoon);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitSoon);
  fit();
  if (document.fonts) document.fonts.ready.then(fitSoon);

  // ?ws=URL names the bridge. By default it is where the page came from: the same host, port
  // and folder (a proxy may serve the page and its bridge under one path), over wss: for https:.
  function bridgeUrl() {
    const given = new URLSearchParams(location.search).get('ws');
    if (given) return given;
    const url = new URL('.', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    return url.href;
  }

  const encoder = new TextEncoder();
  let socket = null;

  function showEnded(text) {
    endedText.textContent = text;
    connection.textContent = text;
    ended.hidden = false;
    document.getElementById('call-again').focus();
  }

  function call() {
    const url = bridgeUrl();
    ended.hidden = true;
    term.reset();
    term.focus();
    connection.textContent = 'Calling ' + url;
    let opened = false;
    let ws;
    try {
      ws = new WebSocket(url);
    } catch (error) {
      showEnded('The address of the board is not usable: ' + url);
      return;
    }
    ws.binaryType = 'arraybuffer';
    ws.onopen = () => {
      opened = true;
      connection.textContent = 'Connected';
    };
    ws.onmessage = event => {
      term.write(typeof event.data === 'string' ? event.data : new Uint8Array(event.data));
    };
    ws.onclose = event => {
      if (socket === ws) socket = null;
      if (!opened) showEnded('The board could not be reached at ' + url + '.');
      else if (event.code === 1000) showEnded('The call has ended.');
      else showEnded('The line to the board was lost.');
    };
    socket = ws;
  }

  term.onData(data => {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });

  function keyFor(name) {
    if (arrows[name]) return (term.modes.applicationCursorKeysMode ? '\x1bO' : '\x1b[') + arrows[name];
    return keyText[name] !== undefined ? keyText[name] : name;
  }

  // On-screen keys type into the terminal as its own keys do. Holding the focus where it was
  // keeps a phone's keyboard from popping up or closing at every tap.
  for (const button of document.querySelectorAll('#keys button')) {
    button.tabIndex = -1;
    button.addEventListener('pointerdown', event => event.preventDefault());
    button.addEventListener('mousedown', event => event.preventDefault());
    button.addEventListener('click', () => term.input(keyFor(button.dataset.key), true));
  }

  // A tap beside the terminal focuses it too, raising the device's own keyboard.
  screen.addEventListener('click', () => term.focus());
  document.getElementById('call-again').addEventListener('click', call);

  call();
})();
