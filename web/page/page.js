// The page around the instrument: the face, the LCD, the controls, scenarios,
// links and pictures, all over window.qtr5. A plain script (no modules), so
// the page also works opened from disk.
(function() {
'use strict';

const W = 114;
const H = 64;
const FACE = 310;
const GLASS = {
    x: 40,
    y: 92,
    w: 231,
    h: 135
};
const KNOB = {
    x: 262,
    y: 44,
    r: 26
};
const LAMP = {
    x: 155,
    y: 29
};
const KEYS = [
    {name: 'left', id: 'key-left', x: 89.5, y: 258.5, symbol: -1},
    {name: 'enter', id: 'key-enter', x: 155.5, y: 270.5, symbol: 0},
    {name: 'right', id: 'key-right', x: 220.5, y: 258.5, symbol: 1},
];
const KEY_RADIUS = 23;
const INDEX_DEGREES = -60;
const DETENT_DEGREES = 15;
const PRESSED_MS = 150;
const READ_MS = 250;
const NOTE_MS = 15000;
const ROUND_GAP_MS = 2000;
const WHEEL_DETENT = 120;
const LINK_VERSION = 1;
const LAMP_BRIGHT = '#ff0000';
const LAMP_DARK = '#800000';

// The LCD's three glasses, as the LCD window offers them: lit dots, unlit
// dots, and the glass between and around them.
const LOOKS = [
    {key: 'grey', name: 'Grey, as the main window', on: 0x000000, off: 0xc8c8c8, glass: 0xd6d6d6},
    {
        key: 'transflective',
        name: 'Green-grey transflective',
        on: 0x1e2a1c,
        off: 0x9aa888,
        glass: 0xa9b698
    },
    {key: 'blue', name: 'White on blue', on: 0xf2f5ff, off: 0x2242b0, glass: 0x1a3590},
];

// Every shortcut, shown in the page's table and in the controls' tooltips.
const SHORTCUTS = [
    {keys: 'Left', what: 'left key', control: 'key-left'},
    {
        keys: 'Return, Enter, Space',
        what: 'centre key (a focused button takes them itself)',
        control: 'key-enter'
    },
    {keys: 'Right', what: 'right key', control: 'key-right'},
    {keys: 'Down, wheel down', what: 'knob clockwise', control: 'knob-cw'},
    {keys: 'Up, wheel up', what: 'knob anticlockwise', control: 'knob-ccw'},
    {keys: 'Ctrl+O', what: 'ON', control: 'on'},
    {keys: 'Ctrl+F', what: 'OFF', control: 'off'},
    {keys: 'Ctrl+L', what: 'Calibrate on or off', control: 'calibrate'},
    {keys: 'Ctrl+K', what: 'KeyFast on or off', control: 'keyfast'},
    {keys: 'Ctrl+G', what: 'dot gap on or off', control: 'gap'},
    {keys: 'F1', what: 'the key help', control: null},
    {keys: 'Ctrl+C', what: 'copy the LCD picture (2 ×)', control: 'copy-png'},
    {keys: 'Ctrl+S', what: 'save the LCD as PNG', control: 'save-png'},
    {keys: 'Ctrl+Shift+O', what: 'open a scenario', control: 'scenario-file'},
    {keys: 'Ctrl+Shift+P', what: 'pause or resume the scenario', control: 'pause'},
    {keys: 'Ctrl+Shift+X', what: 'stop the scenario', control: 'stop'},
    {keys: 'Ctrl+Shift+D', what: 'play the demo again', control: 'demo'},
    {keys: 'Esc', what: 'give the keys back to the instrument from a control', control: null},
];

const $ = (id) => document.getElementById(id);
const api = () => window.qtr5;

const view = {
    look: 0,
    gap: false,
    scale: 0,  // CSS pixels a dot; 0: the largest that fits the glass
    cell: 0,   // device pixels a dot, as drawn
    frame: new Uint8Array(W * H / 8),
    drawn: null,  // what the canvas shows: frame, cell, gap, look
    knobDetents: 0,
    wheelRest: 0,
    spoken: '',
    keyHelp: '',
    userPace: 10,
    rateShown: -Infinity,
    // The readings, key help and screen text are read again only after the
    // frame or the power changed, or once a second: reading them out of the
    // module four times a second for a screen that stands still costs a
    // steady share of a core.
    stale: true,
    refreshed: -Infinity,
};

const player = {
    busy: false,
    pending: null,  // the outcome of the one playing
    line: 0,        // the line it last stood at
    script: null,   // {name, text, files}
};

const demo = {
    state: 'off',  // off, playing, paused
    script: null,
    rounds: 0,
    gapTimer: 0,
    wakeGap: null,
    swallowing: false,  // the rest of the input that paused it
    swallowKey: '',
    swallowTimer: 0,
    watching: false,
};

let ready = false;
let noticeTimer = 0;

// ---------------------------------------------------------------- notices

function notice(text, keep) {
    const el = $('notice');
    el.textContent = text;
    clearTimeout(noticeTimer);
    if (text && !keep)
        noticeTimer = setTimeout(() => {
            el.textContent = '';
        }, NOTE_MS);
}

// Writes only what changed: a page left running should cost next to nothing.
function setText(id, text) {
    const el = $(id);
    if (el.textContent !== text) el.textContent = text;
}

function setProp(id, name, value) {
    const el = $(id);
    if (el[name] !== value) el[name] = value;
}

function attempt(what, fn) {
    try {
        return fn();
    } catch (err) {
        notice(what + ': ' + (err && err.message ? err.message : String(err)));
        return undefined;
    }
}

// ------------------------------------------------------------- the face

const SVG = 'http://www.w3.org/2000/svg';
let defsCount = 0;

function el(tag, attrs, parent) {
    const node = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, String(v));
    if (parent) parent.appendChild(node);
    return node;
}

function rgb(r, g, b, a) {
    return a === undefined ? `rgb(${r},${g},${b})` : `rgba(${r},${g},${b},${(a / 255).toFixed(3)})`;
}

function gradient(defs, kind, attrs, stops) {
    const id = 'g' + (++defsCount);
    const g = el(kind, Object.assign({id: id, gradientUnits: 'userSpaceOnUse'}, attrs), defs);
    for (const [offset, colour] of stops) el('stop', {offset: offset, 'stop-color': colour}, g);
    return `url(#${id})`;
}

function polar(cx, cy, radius, degrees) {
    const a = degrees * Math.PI / 180;
    return [cx + radius * Math.cos(a), cy + radius * Math.sin(a)];
}

// Round parts lit from the upper left: the highlight's offset from the centre
// and spread, its colour, where the body colour starts, the body, the rim.
const SHINES = {
    screw: [-2, -2, 8, [205, 208, 212], 0.6, [128, 132, 138], [60, 62, 66]],
    lampRing: [-4, -5, 20, [236, 238, 240], 0.55, [140, 144, 150], [52, 54, 58]],
    knobCap: [-6, -7, 26, [118, 122, 130], 0.5, [62, 65, 72], [24, 25, 28]],
    key: [-6, -8, 28, [112, 116, 124], 0.55, [66, 69, 76], [34, 36, 40]],
};

function litDisc(svg, defs, cx, cy, radius, shine) {
    const [lx, ly, spread, highlight, bodyAt, body, rim] = SHINES[shine];
    const fill = gradient(
        defs, 'radialGradient', {cx: cx + lx, cy: cy + ly, r: spread},
        [[0, rgb(...highlight)], [bodyAt, rgb(...body)], [1, rgb(...rim)]]);
    return el('circle', {cx: cx, cy: cy, r: radius, fill: fill, stroke: rgb(14, 15, 17)}, svg);
}

function lettering(svg, x, y, size, bold, spacing, anchor, text) {
    const t =
        el('text', {
            x: x,
            y: y,
            'font-size': size,
            'font-weight': bold ? 'bold' : 'normal',
            'letter-spacing': spacing,
            'text-anchor': anchor,
            fill: rgb(214, 217, 222),
            'font-family': 'DejaVu Sans, Verdana, Arial, sans-serif',
        },
           svg);
    t.textContent = text;
    return t;
}

// The face as the window paints it: plate, screws, LCD window, lamp
// socket, name, knob and keys.
function drawFace() {
    const svg = $('face-art');
    const defs = el('defs', {}, svg);

    const plate = {x: 1.5, y: 1.5, width: FACE - 3, height: FACE - 3, rx: 20};
    el('rect',
       Object.assign(
           {
               fill: gradient(
                   defs, 'linearGradient', {x1: 0, y1: 0, x2: 0, y2: FACE},
                   [[0, rgb(74, 78, 86)], [0.45, rgb(48, 51, 57)], [1, rgb(30, 32, 36)]]),
           },
           plate),
       svg);
    // Fine horizontal grain, the same every time.
    const clip = el('clipPath', {id: 'plate-clip'}, defs);
    el('rect', plate, clip);
    const grain = el('g', {'clip-path': 'url(#plate-clip)'}, svg);
    let seed = 5;
    const next = () => (seed = (seed * 48271) % 2147483647);
    for (let y = 0; y < FACE; ++y) {
        const light = (next() & 1) !== 0;
        const alpha = next() % 15;
        el('line', {
            x1: 0,
            y1: y + 0.5,
            x2: FACE,
            y2: y + 0.5,
            stroke: light ? rgb(255, 255, 255, alpha) : rgb(0, 0, 0, alpha)
        },
           grain);
    }
    el('rect',
       Object.assign(
           {
               fill: 'none',
               'stroke-width': 3,
               stroke: gradient(
                   defs, 'linearGradient', {x1: 0, y1: 0, x2: 0, y2: FACE},
                   [
                       [0, rgb(255, 255, 255, 90)], [0.5, rgb(255, 255, 255, 10)],
                       [1, rgb(0, 0, 0, 120)]
                   ]),
           },
           plate),
       svg);
    el('rect', Object.assign({fill: 'none', stroke: rgb(10, 11, 13), 'stroke-width': 1.2}, plate),
       svg);

    for (const [sx, sy] of [[19, 19], [291, 19], [19, 291], [291, 291]]) {
        litDisc(svg, defs, sx, sy, 6.5, 'screw');
        for (const a of [20, 110]) {
            const [x1, y1] = polar(sx, sy, 4, a);
            const [x2, y2] = polar(sx, sy, 4, a + 180);
            el('line', {
                x1: x1,
                y1: y1,
                x2: x2,
                y2: y2,
                stroke: rgb(35, 36, 40),
                'stroke-width': 1.6,
                'stroke-linecap': 'round'
            },
               svg);
        }
    }

    // The raised frame round the glass, the recess, then the dark glass.
    const g = GLASS;
    el('rect', {
        x: g.x - 7,
        y: g.y - 7,
        width: g.w + 14,
        height: g.h + 13,
        rx: 7,
        stroke: rgb(12, 13, 15),
        fill: gradient(
            defs, 'linearGradient', {x1: 0, y1: g.y - 7, x2: 0, y2: g.y + g.h + 6},
            [[0, rgb(96, 100, 108)], [1, rgb(28, 30, 33)]])
    },
       svg);
    el('rect', {
        x: g.x - 4,
        y: g.y - 4,
        width: g.w + 8,
        height: g.h + 7,
        rx: 4,
        fill: gradient(
            defs, 'linearGradient', {x1: 0, y1: g.y - 4, x2: 0, y2: g.y + g.h + 3},
            [[0, rgb(10, 10, 12)], [1, rgb(52, 55, 60)]])
    },
       svg);
    el('rect', {
        x: g.x,
        y: g.y,
        width: g.w,
        height: g.h,
        fill: gradient(
            defs, 'linearGradient', {x1: g.x, y1: g.y, x2: g.x + g.w, y2: g.y + g.h},
            [[0, rgb(34, 44, 40)], [0.4, rgb(14, 19, 17)], [1, rgb(8, 10, 9)]])
    },
       svg);

    litDisc(svg, defs, LAMP.x, LAMP.y, 17, 'lampRing');
    el('circle', {cx: LAMP.x, cy: LAMP.y, r: 13.5, fill: rgb(20, 8, 8), stroke: rgb(14, 15, 17)},
       svg);
    el('circle',
       {id: 'lamp', cx: LAMP.x, cy: LAMP.y, r: 11.5, fill: LAMP_DARK, stroke: rgb(30, 30, 30)},
       svg);
    lettering(svg, LAMP.x, 57.5, 8, true, 1.2, 'middle', 'ALARM');

    lettering(svg, 34, 42, 21, true, 0.5, 'start', 'QTR-5');
    lettering(svg, 35, 58, 8, false, 1.5, 'start', 'ALT \u00b7 ASI');
    el('line', {x1: 35, y1: 64.5, x2: 108, y2: 64.5, stroke: rgb(214, 217, 222, 150)}, svg);

    drawKnob(svg, defs);
    for (const key of KEYS) drawKey(svg, defs, key);
}

function drawKnob(svg, defs) {
    const c = KNOB;
    el('circle', {
        cx: c.x + 2,
        cy: c.y + 4,
        r: 32,
        fill: gradient(
            defs, 'radialGradient', {cx: c.x + 2, cy: c.y + 4, r: 32},
            [[0.7, rgb(0, 0, 0, 150)], [1, rgb(0, 0, 0, 0)]])
    },
       svg);
    el('circle', {cx: c.x, cy: c.y, r: c.r, fill: rgb(34, 36, 40), stroke: rgb(8, 9, 10)}, svg);
    // The knurled skirt: ridges facing the light are brighter.
    for (let i = 0; i < 60; ++i) {
        const a = i * 6;
        const lit = 0.5 + 0.5 * Math.cos((a - 225) * Math.PI / 180);
        const v = 40 + Math.floor(lit * 90);
        const [x1, y1] = polar(c.x, c.y, 21.5, a);
        const [x2, y2] = polar(c.x, c.y, 25.5, a);
        el('line',
           {x1: x1, y1: y1, x2: x2, y2: y2, stroke: rgb(v, v + 2, v + 6), 'stroke-width': 1.3},
           svg);
    }
    litDisc(svg, defs, c.x, c.y, 20, 'knobCap');
    const [x1, y1] = polar(c.x, c.y, 9, INDEX_DEGREES);
    const [x2, y2] = polar(c.x, c.y, 17, INDEX_DEGREES);
    el('line', {
        id: 'knob-index',
        x1: x1,
        y1: y1,
        x2: x2,
        y2: y2,
        stroke: rgb(214, 217, 222),
        'stroke-width': 2.2,
        'stroke-linecap': 'round'
    },
       svg);

    lettering(svg, c.x, 80.5, 8, true, 1.2, 'middle', 'SET');
    // Turning arrows either side of the label, pointing away from it (the
    // angles run anticlockwise with y up, as the window's arcs do).
    const r = 31;
    const at = (deg) => {
        const a = deg * Math.PI / 180;
        return [c.x + r * Math.cos(a), c.y - r * Math.sin(a)];
    };
    for (const [from, to] of [[205, 245], [295, 335]]) {
        const [ax, ay] = at(from);
        const [bx, by] = at(to);
        el('path', {
            d: `M${ax} ${ay}A${r} ${r} 0 0 0 ${bx} ${by}`,
            fill: 'none',
            stroke: rgb(214, 217, 222)
        },
           svg);
    }
    for (const tip of [205, 335]) {
        const a = tip * Math.PI / 180;
        const [px, py] = at(tip);
        const sense = tip < 270 ? 1 : -1;
        const along = [sense * Math.sin(a), sense * Math.cos(a)];
        const across = [along[1], -along[0]];
        const pts = [
            [px + along[0] * 4, py + along[1] * 4], [px + across[0] * 2.6, py + across[1] * 2.6],
            [px - across[0] * 2.6, py - across[1] * 2.6]
        ];
        el('polygon', {points: pts.map((p) => p.join(',')).join(' '), fill: rgb(214, 217, 222)},
           svg);
    }
}

function drawKey(svg, defs, key) {
    const {x, y} = key;
    el('circle', {
        cx: x,
        cy: y,
        r: KEY_RADIUS,
        fill: gradient(
            defs, 'linearGradient', {x1: 0, y1: y - 23, x2: 0, y2: y + 23},
            [[0, rgb(8, 8, 10)], [1, rgb(92, 96, 104)]])
    },
       svg);
    litDisc(svg, defs, x, y, 19.5, 'key');
    if (key.symbol === 0) {
        el('circle', {cx: x, cy: y, r: 4, fill: rgb(214, 217, 222)}, svg);
    } else {
        const s = key.symbol;
        el('polygon', {
            points: `${x + s * 6},${y} ${x - s * 4},${y - 6} ${x - s * 4},${y + 6}`,
            fill: rgb(214, 217, 222)
        },
           svg);
    }
    // Shown for a moment while the key is given, as the cap pushed in.
    el('circle', {
        id: key.id + '-shade',
        cx: x,
        cy: y,
        r: 19.5,
        fill: rgb(0, 0, 0, 110),
        visibility: 'hidden'
    },
       svg);
}

// The click areas over the painted keys and knob, placed in face units.
function placeOverFace(node, cx, cy, r) {
    const pct = (v) => (v / FACE * 100) + '%';
    node.style.left = pct(cx - r);
    node.style.top = pct(cy - r);
    node.style.width = pct(2 * r);
    node.style.height = pct(2 * r);
}

function showPressed(name) {
    const key = KEYS.find((k) => k.name === name);
    if (key) {
        const shade = $(key.id + '-shade');
        shade.setAttribute('visibility', 'visible');
        clearTimeout(shade.release);
        shade.release = setTimeout(() => shade.setAttribute('visibility', 'hidden'), PRESSED_MS);
    } else if (name === 'cw' || name === 'ccw') {
        view.knobDetents = (view.knobDetents + (name === 'cw' ? 1 : -1)) % (360 / DETENT_DEGREES);
        $('knob-index')
            .setAttribute(
                'transform', `rotate(${view.knobDetents * DETENT_DEGREES} ${KNOB.x} ${KNOB.y})`);
    }
}

function setLamp(lit) {
    const lamp = $('lamp');
    const fill = lit ? LAMP_BRIGHT : LAMP_DARK;
    if (lamp.getAttribute('fill') !== fill) lamp.setAttribute('fill', fill);
    setText('lamp-state', lit ? 'alarm lamp lit' : 'alarm lamp dark');
}

// ------------------------------------------------------------------ LCD

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

function pixel(colour) {
    const r = (colour >> 16) & 255;
    const g = (colour >> 8) & 255;
    const b = colour & 255;
    return littleEndian ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0 :
                          ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0;
}

function cssColour(colour) { return '#' + colour.toString(16).padStart(6, '0'); }

// A gap needs three device pixels a dot, as in the LCD window.
function dotGap(cell, on) { return on && cell >= 3 ? Math.max(1, Math.floor(cell / 8)) : 0; }

// Dot (x, y) is bit y % 8 of byte (y / 8) * 114 + x: each dot a square of
// `cell` pixels, the gap rows and columns in the glass colour. Only the bytes
// that differ from `before` are painted again (all of them without it).
function paintDots(px, width, frame, before, cell, gap, look) {
    const on = pixel(look.on);
    const off = pixel(look.off);
    let changed = null;  // [first column, first page, last column, last page]
    for (let i = 0; i < frame.length; ++i) {
        if (before && before[i] === frame[i]) continue;
        const x = i % W;
        const page = Math.floor(i / W);
        changed = changed ?
            [
                Math.min(changed[0], x), Math.min(changed[1], page), Math.max(changed[2], x),
                Math.max(changed[3], page)
            ] :
            [x, page, x, page];
        for (let b = 0; b < 8; ++b) {
            const colour = (frame[i] >> b) & 1 ? on : off;
            const top = (page * 8 + b) * cell;
            for (let r = 0; r < cell - gap; ++r)
                px.fill(
                    colour, (top + r) * width + x * cell,
                    (top + r) * width + x * cell + cell - gap);
        }
    }
    return changed;
}

function paintFrame(canvas, frame, cell, gap, look) {
    canvas.width = W * cell;
    canvas.height = H * cell;
    const ctx = canvas.getContext('2d');
    const image = ctx.createImageData(W * cell, H * cell);
    const px = new Uint32Array(image.data.buffer);
    px.fill(pixel(look.glass));
    paintDots(px, W * cell, frame, null, cell, gap, look);
    ctx.putImageData(image, 0, 0);
    return image;
}

// The LCD keeps its picture: a new frame repaints only the dots that changed,
// and hands the canvas only the rectangle holding them.
function drawLcd(force) {
    const d = view.drawn;
    const gap = dotGap(view.cell, view.gap);
    const canvas = $('lcd');
    if (force || !d || d.cell !== view.cell || d.gap !== gap || d.look !== view.look) {
        view.drawn = {
            frame: view.frame.slice(),
            cell: view.cell,
            gap: gap,
            look: view.look,
            image: paintFrame(canvas, view.frame, view.cell, gap, LOOKS[view.look])
        };
        return;
    }
    const px = new Uint32Array(d.image.data.buffer);
    const c = paintDots(px, W * d.cell, view.frame, d.frame, d.cell, gap, LOOKS[d.look]);
    if (!c) return;
    d.frame.set(view.frame);
    canvas.getContext('2d').putImageData(
        d.image, 0, 0, c[0] * d.cell, c[1] * 8 * d.cell, (c[2] - c[0] + 1) * d.cell,
        (c[3] - c[1] + 1) * 8 * d.cell);
}

// The largest whole number of device pixels a dot that fits the glass, or
// the chosen scale when it fits; the canvas on whole device pixels.
function layoutLcd() {
    const glass = $('glass');
    const box = glass.getBoundingClientRect();
    if (box.width <= 0) return;
    const ratio = window.devicePixelRatio || 1;
    const fit = Math.max(
        1, Math.floor(Math.min((box.width - 2) * ratio / W, (box.height - 2) * ratio / H)));
    const chosen = view.scale ? Math.max(1, Math.floor(view.scale * ratio + 1e-9)) : fit;
    const cell = Math.min(chosen, fit);
    for (const option of $('scale').options) {
        const s = Number(option.value);
        option.disabled = s > 0 && Math.floor(s * ratio + 1e-9) > fit;
    }
    const canvas = $('lcd');
    const cssW = W * cell / ratio;
    const cssH = H * cell / ratio;
    const left = Math.round((box.left + (box.width - cssW) / 2) * ratio) / ratio - box.left;
    const top = Math.round((box.top + (box.height - cssH) / 2) * ratio) / ratio - box.top;
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    glass.style.background = cssColour(LOOKS[view.look].glass);
    if (cell !== view.cell) {
        view.cell = cell;
        drawLcd(true);
    }
}

function showFrame(frame) {
    if (!(frame instanceof Uint8Array) || frame.length !== W * H / 8) return;
    if (!view.stale) {
        for (let i = 0; i < frame.length; ++i)
            if (frame[i] !== view.frame[i]) {
                view.stale = true;
                break;
            }
    }
    view.frame = frame;
    drawLcd(false);
}

// ----------------------------------------------------------- instrument

// The visitor's hand: it ends a demo round (and goes no further), and
// takes the instrument over from a playing scenario.
function userHand() {
    if (demo.state === 'playing') {
        pauseDemo();
        return false;
    }
    const q = api();
    if (ready && q.playing()) q.takeOver();
    return true;
}

function give(name) {
    if (!ready || !userHand()) return;
    if (attempt('Key', () => {
            api().key(name);
            return true;
        }))
        showPressed(name);
}

function powerOn() {
    if (!ready || !userHand()) return;
    attempt('ON', () => {
        api().on();
        if (!api().running()) api().start();
    });
    refresh();
}

function powerOff() {
    if (!ready || !userHand()) return;
    attempt('OFF', () => api().off());
    refresh();
}

function setBox(name, on) {
    if (!ready || !userHand()) return;
    attempt(name, () => api().box(name, on));
    refresh();
}

function toggleBox(name) { setBox(name, !$(name).checked); }

function setSlider(channel, count) {
    if (!ready || !userHand()) return;
    const value = Math.max(0, Math.min(4096, Math.round(count)));
    attempt('Slider', () => api().slider(channel, value));
    $(channel + '-slider').value = value;
    $(channel + '-count').value = value;
    refresh();
}

// -------------------------------------------------------- key, knob, wheel

// A face key acts on the press, as the window's do. A touch or click
// gives one press: the click that follows a pointer's press is its own.
function bindPress(button, act) {
    button.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        e.preventDefault();  // no focus moves, no mouse events follow
        act(e);
    });
    // A click from a pointer was its press already; a keyboard's has no detail.
    button.addEventListener('click', (e) => {
        e.preventDefault();
        if (e.detail === 0) act(e);
    });
}

function bindKnob() {
    const knob = $('knob');
    let drag = null;
    const centre = () => {
        const r = knob.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
    };
    const angleOf = (e) => {
        const [cx, cy] = centre();
        const dx = e.clientX - cx;
        const dy = e.clientY - cy;
        return Math.hypot(dx, dy) < 4 ? null : Math.atan2(dy, dx) * 180 / Math.PI;
    };
    knob.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        e.preventDefault();
        if (knob.setPointerCapture) {
            try {
                knob.setPointerCapture(e.pointerId);
            } catch (err) {
                // a synthetic pointer cannot be captured; the drag still works over the knob
            }
        }
        drag =
            {id: e.pointerId, x: e.clientX, y: e.clientY, angle: angleOf(e), turn: 0, moved: false};
    });
    knob.addEventListener('pointermove', (e) => {
        if (!drag || e.pointerId !== drag.id) return;
        if (!drag.moved && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < 5) return;
        drag.moved = true;
        const a = angleOf(e);
        if (a === null) return;
        if (drag.angle !== null) {
            let d = a - drag.angle;
            if (d > 180) d -= 360;
            if (d <= -180) d += 360;
            drag.turn += d;
        }
        drag.angle = a;
        // Each detent of the way round is one step, clockwise as the screen's y runs down.
        for (; drag.turn >= DETENT_DEGREES; drag.turn -= DETENT_DEGREES) give('cw');
        for (; drag.turn <= -DETENT_DEGREES; drag.turn += DETENT_DEGREES) give('ccw');
    });
    const end = (e) => {
        if (!drag || e.pointerId !== drag.id) return;
        const wasClick = !drag.moved && e.type === 'pointerup';
        drag = null;
        if (wasClick) give(e.clientX >= centre()[0] ? 'cw' : 'ccw');
    };
    knob.addEventListener('pointerup', end);
    knob.addEventListener('pointercancel', end);
    knob.addEventListener('click', (e) => e.preventDefault());
}

// Wheel down turns the knob clockwise, one step a detent; fine wheels add
// their small steps up to a detent, and a turn back starts the count afresh.
function onWheel(e) {
    e.preventDefault();
    // Chrome and Safari give a detent as 120 in wheelDelta and fine wheels
    // less; its sign is not to be trusted on every event, deltaY's is.
    let delta;
    if (e.deltaMode === 1)
        delta = e.deltaY * WHEEL_DETENT / 3;
    else if (e.deltaMode === 2)
        delta = e.deltaY * WHEEL_DETENT;
    else if (e.wheelDeltaY)
        delta = Math.sign(e.deltaY) * Math.abs(e.wheelDeltaY);
    else
        delta = e.deltaY * WHEEL_DETENT / 100;
    if (!delta) return;
    if ((delta > 0) !== (view.wheelRest > 0)) view.wheelRest = 0;
    view.wheelRest += delta;
    for (; view.wheelRest >= WHEEL_DETENT - 1e-6; view.wheelRest -= WHEEL_DETENT) give('cw');
    for (; view.wheelRest <= -WHEEL_DETENT + 1e-6; view.wheelRest += WHEEL_DETENT) give('ccw');
}

// ------------------------------------------------------------- keyboard

const TEXT_TYPES = ['text', 'number', 'search', 'url', 'email', 'password', 'tel'];

function isTextField(t) {
    if (!t || !t.tagName) return false;
    if (t.isContentEditable || t.tagName === 'TEXTAREA') return true;
    return t.tagName === 'INPUT' && TEXT_TYPES.includes(t.type);
}

// Return and Space on these work them, as a keyboard user expects.
function takesActivation(t) {
    if (!t || !t.tagName) return false;
    if (['BUTTON', 'SELECT', 'SUMMARY', 'A'].includes(t.tagName)) return true;
    return t.tagName === 'INPUT' &&
        ['checkbox', 'radio', 'file', 'button', 'submit'].includes(t.type);
}

function onKey(e) {
    const t = e.target;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    let done = true;
    if (ctrl && !e.altKey && e.shiftKey) {
        switch (key) {
        case 'o': $('scenario-file').click(); break;
        case 'p': pauseOrResume(); break;
        case 'x': stopPlay(); break;
        case 'd': resumeDemo(); break;
        default: done = false;
        }
    } else if (ctrl && !e.altKey) {
        switch (key) {
        case 'o': powerOn(); break;
        case 'f': powerOff(); break;
        case 'l': toggleBox('calibrate'); break;
        case 'k': toggleBox('keyfast'); break;
        case 'g': setGap(!view.gap); break;
        case 's': savePicture(); break;
        case 'c':
            if (isTextField(t) || String(window.getSelection() || ''))
                done = false;
            else
                copyPicture();
            break;
        default: done = false;
        }
    } else if (e.altKey) {
        done = false;
    } else if (key === 'F1') {
        showKeyHelp();
    } else if (key === 'Escape') {
        if (document.activeElement && document.activeElement !== document.body)
            document.activeElement.blur();
        done = false;
    } else if (isTextField(t)) {
        done = false;
    } else {
        switch (key) {
        case 'ArrowLeft': give('left'); break;
        case 'ArrowRight': give('right'); break;
        case 'ArrowDown': give('cw'); break;
        case 'ArrowUp': give('ccw'); break;
        case 'Enter':
        case ' ':
            if (takesActivation(t))
                done = false;
            else
                give('enter');
            break;
        default: done = false;
        }
    }
    if (done) e.preventDefault();
}

function showKeyHelp() {
    const section = $('keyhelp');
    section.scrollIntoView({block: 'nearest'});
    $('keyhelp-title').focus();
}

// ------------------------------------------------------------- the demo

// While a round plays, the visitor's first key, press or wheel turn
// anywhere on the page only ends it: it goes no further, nor does the rest
// of that press (its release, and the click a tap sends a moment later).
const DEMO_INPUT = [
    'keydown', 'keyup', 'pointerdown', 'pointerup', 'pointercancel', 'mousedown', 'mouseup',
    'click', 'touchstart', 'touchend', 'contextmenu', 'wheel'
];
const TAP_CLICK_MS = 600;

function endSwallow() {
    demo.swallowing = false;
    clearTimeout(demo.swallowTimer);
    watchDemoInput();
}

function demoWatch(e) {
    if (demo.swallowing) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (demo.swallowKey) {
            if (e.type === 'keyup' && e.key === demo.swallowKey) endSwallow();
        } else if (e.type === 'click') {
            endSwallow();
        } else if (e.type === 'pointerup' || e.type === 'pointercancel') {
            clearTimeout(demo.swallowTimer);
            demo.swallowTimer = setTimeout(endSwallow, TAP_CLICK_MS);
        }
        return;
    }
    if (demo.state !== 'playing') return;
    if (!['keydown', 'pointerdown', 'mousedown', 'touchstart', 'wheel'].includes(e.type)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type !== 'wheel') {
        demo.swallowing = true;
        demo.swallowKey = e.type === 'keydown' ? e.key : '';
    }
    pauseDemo();
}

// Listening to every input of the page only while it matters keeps a
// phone's scrolling free the rest of the time.
function watchDemoInput() {
    const watch = demo.state === 'playing' || demo.swallowing;
    if (watch === !!demo.watching) return;
    demo.watching = watch;
    for (const type of DEMO_INPUT) {
        if (watch)
            window.addEventListener(type, demoWatch, {capture: true, passive: false});
        else
            window.removeEventListener(type, demoWatch, {capture: true});
    }
}

function sleepGap() {
    return new Promise((resolve) => {
        demo.wakeGap = resolve;
        demo.gapTimer = setTimeout(resolve, ROUND_GAP_MS);
    });
}

async function startDemo(script) {
    if (!ready || !script) return;
    if (demo.state === 'playing') return;
    await stopPlaying();
    demo.script = script;
    demo.rounds = 0;
    await resumeDemo();
}

async function resumeDemo() {
    if (!ready || !demo.script || demo.state === 'playing' || player.busy) return;
    demo.state = 'playing';
    watchDemoInput();
    notice('');
    updateDemoButton();
    while (demo.state === 'playing') {
        ++demo.rounds;
        const outcome = await playScript(demo.script, {demo: true});
        if (demo.state !== 'playing') break;
        if (outcome.status === 2) {
            // A round stopped by an error would stop every round the same way.
            demo.state = 'off';
            showResults(demo.script.name, outcome);
            break;
        }
        // The last picture stays a moment before the next round.
        attempt('Demo', () => {
            if (api().running()) api().stop();
        });
        await sleepGap();
    }
    updateDemoButton();
}

function pauseDemo() {
    if (demo.state !== 'playing') return;
    demo.state = 'paused';
    clearTimeout(demo.gapTimer);
    if (demo.wakeGap) demo.wakeGap();
    attempt('Demo', () => {
        if (api().playing()) api().takeOver();
        if (!api().running()) api().start();
    });
    updateDemoButton();
    notice(
        'Demo paused: the instrument is yours; Ctrl+Shift+D or "Play the demo again" plays it again');
}

function updateDemoButton() {
    watchDemoInput();
    const b = $('demo');
    b.textContent = demo.state === 'paused' ? 'Play the demo again' : 'Demo';
    b.setAttribute('aria-pressed', demo.state === 'playing' ? 'true' : 'false');
}

// ---------------------------------------------------------- scenarios

function flights() { return Array.isArray(window.QTR5_FLIGHTS) ? window.QTR5_FLIGHTS : []; }

function chosenFlight() {
    const f = flights()[Number($('flight').value)];
    if (!f) return null;
    const name = /\.qtr$/.test(f.name) ? f.name : f.name + '.qtr';
    return {name: name, text: f.text, files: f.files || {}};
}

// Ends the scenario playing, if one is, and waits until its outcome is in.
async function stopPlaying() {
    if (!player.busy) return;
    api().stopPlay();
    await player.pending;
}

function playScript(script, options) {
    player.pending = playing(script, options);
    return player.pending;
}

async function playing(script, options) {
    const q = api();
    const quiet = options && options.demo;
    player.busy = true;
    player.script = script;
    if (!quiet) hideResults();
    updatePlayControls();
    let outcome;
    try {
        outcome = await q.play(
            script.text,
            {name: script.name, speed: Number($('speed').value), files: script.files || {}});
    } catch (err) {
        outcome = {
            status: 2,
            messages: String(err && err.message ? err.message : err),
            failures: []
        };
    }
    player.busy = false;
    // The instrument goes on from where the script left it, at the page's pace.
    attempt('Pace', () => {
        q.pace(view.userPace);
        if (!q.running() && !(quiet && demo.state === 'playing')) q.start();
    });
    updatePlayControls();
    if (!quiet) showResults(script.name, outcome);
    refresh();
    return outcome;
}

function readFiles(list) {
    return Promise.all(Array.from(list).map(
        (file) => file.text().then((text) => ({name: file.name, text: text}))));
}

// The first .qtr is the script; the other files are there for its
// `load state` and golden frames, under their names.
async function openFiles(list) {
    if (!ready || !list || list.length === 0) return;
    let read;
    try {
        read = await readFiles(list);
    } catch (err) {
        notice('Cannot read the file: ' + (err && err.message ? err.message : err));
        return;
    }
    const main = read.find((f) => /\.qtr$/i.test(f.name)) || read[0];
    const files = {};
    for (const f of read)
        if (f !== main) files[f.name] = f.text;
    if (demo.state === 'playing') pauseDemo();
    await stopPlaying();
    playScript({name: main.name, text: main.text, files: files});
}

function pauseOrResume() {
    if (!ready) return;
    const p = api().playing();
    if (!p) return;
    if (p.paused)
        api().resumePlay();
    else
        api().pausePlay();
    updatePlayControls();
}

function stopPlay() {
    if (!ready) return;
    if (demo.state !== 'off') {
        demo.state = 'off';
        clearTimeout(demo.gapTimer);
        if (demo.wakeGap) demo.wakeGap();
        updateDemoButton();
    }
    if (api().playing()) api().stopPlay();
    updatePlayControls();
}

function takeOver() {
    if (!ready) return;
    if (demo.state === 'playing') {
        pauseDemo();
        return;
    }
    if (api().playing()) api().takeOver();
    updatePlayControls();
}

function updatePlayControls() {
    const p = ready ? api().playing() : null;
    setProp('pause', 'disabled', !p);
    setProp('stop', 'disabled', !p && demo.state !== 'playing');
    setProp('takeover', 'disabled', !p);
    setText('pause', p && p.paused ? 'Resume' : 'Pause');
    setProp('pace', 'disabled', !!p);
    let text = '';
    if (p) {
        player.line = p.line;
        const speed = p.speed ? p.speed + ' ×' : 'as fast as possible';
        text = `${p.name}: line ${p.line}, ${speed}${p.paused ? ', paused' : ''}`;
        if (demo.state === 'playing') text = `Demo, round ${demo.rounds}: ` + text;
    } else if (demo.state === 'playing') {
        text = `Demo, round ${demo.rounds}: the last picture, then again`;
    }
    setText('play-state', text);
}

function hideResults() { $('results').hidden = true; }

// The rows of the results, as the window lists them: each failed check at
// its line with what was expected and what was found, then each line the
// runner named in its messages (a mistake in the file) that is not listed yet.
function resultRows(name, failures, messages) {
    const rows = [];
    const listed = new Set();
    for (const f of failures) {
        const place = f.line ? `${name}:${f.line}` : name;
        if (f.expected !== undefined) {
            rows.push([place, f.expected, f.found === undefined ? '' : f.found]);
        } else {
            const text = String(f.message || '').replace(/^\S+:\d+: /, '');
            const m = /^expected ([^]*), found ([^]*)$/.exec(text);
            rows.push(m ? [place, m[1], m[2]] : [place, text, '']);
        }
        listed.add(place);
    }
    const onlyErrors = rows.length === 0;
    for (const line of messages.split('\n')) {
        const m = /^(.+):(\d+): (.+)$/.exec(line);
        if (!m) continue;
        const place = `${m[1].replace(/^.*[\/\\]/, '')}:${m[2]}`;
        if (listed.has(place)) continue;
        listed.add(place);
        rows.push([place, m[3], '']);
    }
    return {rows: rows, head: onlyErrors ? ['Line', 'Error'] : ['Line', 'Expected', 'Found']};
}

// A P1 picture of the LCD (what golden frames and the runner's actual frames
// are) as one 0/1 a dot, row by row; null when it is not one.
function parsePbm(text) {
    const words = String(text || '').replace(/#[^\n]*/g, ' ').trim().split(/\s+/);
    if (words[0] !== 'P1' || Number(words[1]) !== W || Number(words[2]) !== H) return null;
    const digits = words.slice(3).join('');
    if (digits.length !== W * H || /[^01]/.test(digits)) return null;
    return Uint8Array.from(digits, (c) => c === '1' ? 1 : 0);
}

const DIFF = {
    gained: '#009c3c',
    lost: '#e02020',
    shared: '#a4ac98',
    box: '#3060d0'
};
const DIFF_SCALE = 2;

// One panel: each dot a DIFF_SCALE square in the colour `colourOf` gives.
function dotsPanel(label, colourOf, box) {
    const canvas = document.createElement('canvas');
    canvas.width = W * DIFF_SCALE;
    canvas.height = H * DIFF_SCALE;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', label);
    const g = canvas.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, canvas.width, canvas.height);
    if (box) {
        // Two dots clear of the changed ones, beneath them, so a lone one is found.
        g.strokeStyle = DIFF.box;
        g.lineWidth = 2;
        g.strokeRect(
            (box[0] - 2) * DIFF_SCALE, (box[1] - 2) * DIFF_SCALE,
            (box[2] - box[0] + 5) * DIFF_SCALE, (box[3] - box[1] + 5) * DIFF_SCALE);
    }
    for (let y = 0; y < H; ++y)
        for (let x = 0; x < W; ++x) {
            const colour = colourOf(y * W + x);
            if (!colour) continue;
            g.fillStyle = colour;
            g.fillRect(x * DIFF_SCALE, y * DIFF_SCALE, DIFF_SCALE, DIFF_SCALE);
        }
    const figure = document.createElement('figure');
    const caption = document.createElement('figcaption');
    caption.textContent = label;
    figure.append(canvas, caption);
    return figure;
}

// Under the list, as in the window: for each frame that differed from its
// golden, expected, actual and the difference (dots gained in green, lost in
// red, boxed); the actual frame alone when the golden cannot be read.
function framePictures(failures, given, written) {
    const box = $('frame-pictures');
    box.textContent = '';
    for (const f of failures) {
        const m = /^frame (.+)$/.exec(f.expected || '');
        if (!m) continue;
        const golden = m[1];
        const stem = golden.replace(/\.pbm$/i, '');
        const actualName = Object.keys(written).find((n) => n === stem + '.actual.pbm') ||
            Object.keys(written).find((n) => n.endsWith('.actual.pbm'));
        const actual = actualName ? parsePbm(written[actualName]) : null;
        if (!actual) continue;
        const expected = parsePbm(given[golden]);
        const row = document.createElement('div');
        row.className = 'frame-row';
        const title = document.createElement('p');
        title.textContent = `${player.script.name}:${f.line}: ${golden}`;
        row.appendChild(title);
        const lit = (dots) => (i) => dots[i] ? '#000000' : '#c8c8c8';
        if (expected) {
            let b = null;
            for (let i = 0; i < W * H; ++i) {
                if (expected[i] === actual[i]) continue;
                const x = i % W;
                const y = Math.floor(i / W);
                b = b ?
                    [Math.min(b[0], x), Math.min(b[1], y), Math.max(b[2], x), Math.max(b[3], y)] :
                    [x, y, x, y];
            }
            row.appendChild(dotsPanel('expected', lit(expected)));
            row.appendChild(dotsPanel('actual', lit(actual)));
            row.appendChild(dotsPanel('difference', (i) => {
                if (expected[i] === actual[i]) return expected[i] ? DIFF.shared : null;
                return actual[i] ? DIFF.gained : DIFF.lost;
            }, b));
        } else {
            row.appendChild(dotsPanel('actual', lit(actual)));
        }
        box.appendChild(row);
    }
    box.hidden = box.childElementCount === 0;
}

// The script, read only, its line marked and in view.
function showScriptAt(script, line) {
    const view = $('script-view');
    const pre = $('script-text');
    pre.textContent = '';
    script.text.replace(/\n$/, '').split('\n').forEach((text, i) => {
        const row = document.createElement(i + 1 === line ? 'mark' : 'span');
        row.textContent = `${String(i + 1).padStart(4)}  ${text}\n`;
        pre.appendChild(row);
    });
    $('script-title').textContent = `${script.name} line ${line}`;
    view.hidden = false;
    const marked = pre.querySelector('mark');
    if (marked) marked.scrollIntoView({block: 'center'});
}

// As the window's results: the outcome, the rows, the runner's messages below.
function showResults(name, outcome) {
    const failures = Array.isArray(outcome.failures) ? outcome.failures : [];
    const messages = Array.isArray(outcome.messages) ? outcome.messages.join('\n') :
                                                       String(outcome.messages || '');
    const {rows, head} = resultRows(name, failures, messages);
    // As the window words it, with the runner's own count.
    const last = messages.trim().split('\n').pop() || '';
    const count = last.startsWith(name + ': ') ? ': ' + last.slice(name.length + 2) : '';
    let summary;
    if (outcome.status === 0)
        summary = `${name} passed${count}`;
    else if (outcome.status === 1)
        summary = `${name} failed${count || `: ${failures.length} of the checks`}`;
    else if (last === 'stopped' && rows.length === 0)
        summary = `${name} stopped at line ${player.line}`;
    else if (last === 'taken over' && rows.length === 0)
        summary = `${name} taken over at line ${player.line}: the instrument is yours`;
    else
        summary =
            `${name} did not play: ${rows.length ? 'see the lines below' : 'see the messages'}`;
    $('results-title').textContent = 'Results: ' + name;
    $('results-summary').textContent = summary;
    const table = $('failures');
    table.tHead.textContent = '';
    const top = table.tHead.insertRow();
    for (const h of head) {
        const th = document.createElement('th');
        th.scope = 'col';
        th.textContent = h;
        top.appendChild(th);
    }
    const body = table.tBodies[0];
    body.textContent = '';
    const script = player.script;
    for (const r of rows) {
        const row = body.insertRow();
        for (let i = 0; i < head.length; ++i) row.insertCell().textContent = r[i] || '';
        // The place opens the script at its line, as a double click in the window does.
        const line = Number(r[0].split(':').pop());
        if (script && script.name === name && line > 0) {
            const open = document.createElement('button');
            open.type = 'button';
            open.className = 'place';
            open.textContent = r[0];
            open.title = `Show ${name} at line ${line}`;
            open.addEventListener('click', () => showScriptAt(script, line));
            row.cells[0].replaceChildren(open);
        }
    }
    table.hidden = rows.length === 0;
    $('script-view').hidden = true;
    framePictures(failures, (player.script && player.script.files) || {}, outcome.files || {});
    $('messages').textContent = messages;
    $('messages-box').open = outcome.status !== 0 && rows.length === 0;
    $('results').hidden = false;
    notice(summary);
}

// --------------------------------------------------------------- links

function toBase64Url(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it holds characters a link never has');
    const b = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const out = new Uint8Array(b.length);
    for (let i = 0; i < b.length; ++i) out[i] = b.charCodeAt(i);
    return out;
}

let crcTable = null;
function crc32(bytes) {
    if (!crcTable) {
        crcTable = new Uint32Array(256);
        for (let n = 0; n < 256; ++n) {
            let c = n;
            for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            crcTable[n] = c >>> 0;
        }
    }
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

async function pipe(bytes, stream) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
}

// The link's fragment: state=VERSION.DATA.CHECK, DATA the snapshot deflated
// and in base64url, CHECK its CRC-32 in hex, so a damaged link is known
// before anything is applied.
async function packState(snapshot) {
    const text = new TextEncoder().encode(snapshot);
    const packed = await pipe(text, new CompressionStream('deflate-raw'));
    return `state=${LINK_VERSION}.${toBase64Url(packed)}.${
        crc32(text).toString(16).padStart(8, '0')}`;
}

async function unpackState(fragment) {
    const m = /^state=(\d+)\.(.*)$/.exec(fragment);
    if (!m) throw new Error('it is not a state this page made');
    const version = Number(m[1]);
    if (version > LINK_VERSION)
        throw new Error(`it was made by a newer page (format ${version}; this page reads format ${
            LINK_VERSION})`);
    if (version !== LINK_VERSION) throw new Error(`format ${version} is unknown`);
    const parts = m[2].split('.');
    if (parts.length !== 2 || !/^[0-9a-f]{8}$/.test(parts[1]))
        throw new Error('it is cut or damaged');
    if (!window.DecompressionStream) throw new Error('this browser cannot unpack links');
    let text;
    try {
        text = await pipe(fromBase64Url(parts[0]), new DecompressionStream('deflate-raw'));
    } catch (err) {
        throw new Error('it is cut or damaged');
    }
    if (crc32(text) !== parseInt(parts[1], 16)) throw new Error('it is cut or damaged');
    return new TextDecoder().decode(text);
}

async function copyLink() {
    if (!ready) return;
    let fragment;
    try {
        fragment = await packState(api().snapshot());
    } catch (err) {
        notice('Cannot make a link: ' + (err && err.message ? err.message : err));
        return;
    }
    const url = location.href.replace(/#.*$/, '') + '#' + fragment;
    history.replaceState(null, '', '#' + fragment);
    $('link-text').value = url;
    try {
        await navigator.clipboard.writeText(url);
        notice(`Link copied (${url.length} characters): it opens the instrument as it is now`);
    } catch (err) {
        $('link-text').select();
        notice(
            'The link is in the Link field and the address bar; this browser let the page not copy it');
    }
}

let lastRestored = '';

async function restoreFromLink() {
    const fragment = location.hash.replace(/^#/, '');
    if (!fragment.startsWith('state=') || fragment === lastRestored) return;
    lastRestored = fragment;
    let snapshot;
    try {
        snapshot = await unpackState(fragment);
    } catch (err) {
        notice('The link was not applied: ' + err.message + '; nothing changed', true);
        return;
    }
    // A state cannot be put back under a playing scenario.
    if (demo.state === 'playing') pauseDemo();
    await stopPlaying();
    const result = attempt('Link', () => api().restore(snapshot));
    if (!result) return;
    if (result.ok) {
        notice('Restored from the link: ' + result.message, true);
        if (!api().running()) api().start();
    } else {
        notice('The link was not applied: ' + result.message + '; nothing changed', true);
    }
    view.frame = api().frame();
    drawLcd(true);
    refresh();
}

// ------------------------------------------------------------ pictures

function pictureName() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `qtr5-${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
        `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.png`;
}

// Drawn from the frame buffer in the chosen look, never from the screen.
function pictureBlob(scale) {
    const canvas = document.createElement('canvas');
    paintFrame(canvas, api().frame(), scale, 0, LOOKS[view.look]);
    return new Promise(
        (resolve, reject) => canvas.toBlob(
            (blob) => blob ? resolve(blob) : reject(new Error('no picture')), 'image/png'));
}

async function savePicture() {
    if (!ready) return;
    const scale = Number($('picture-scale').value);
    try {
        const blob = await pictureBlob(scale);
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = pictureName();
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 10000);
        notice(`Saved ${a.download} (${W * scale} × ${H * scale})`);
    } catch (err) {
        notice('Cannot save the picture: ' + (err && err.message ? err.message : err));
    }
}

async function copyPicture() {
    if (!ready) return;
    try {
        if (!window.ClipboardItem) throw new Error('this browser cannot copy pictures');
        await navigator.clipboard.write([new ClipboardItem({'image/png': pictureBlob(2)})]);
        notice(`LCD picture copied (${W * 2} × ${H * 2})`);
    } catch (err) {
        notice('Cannot copy the picture: ' + (err && err.message ? err.message : err));
    }
}

// ------------------------------------------------------------ looks

function setLook(i) {
    view.look = Math.max(0, Math.min(LOOKS.length - 1, i));
    $('look').value = String(view.look);
    $('glass').style.background = cssColour(LOOKS[view.look].glass);
    drawLcd(true);
}

function setGap(on) {
    view.gap = on;
    $('gap').checked = on;
    drawLcd(true);
}

// -------------------------------------------------------- reading back

// The keyboard's way to each control the key help names.
const KEY_SHORTCUTS = {
    enter: 'Return, Enter, Space',
    left: 'Left',
    right: 'Right',
    cw: 'Down, wheel down',
    ccw: 'Up, wheel up',
};
const KEY_WORDS = {
    enter: 'centre key',
    left: 'left key',
    right: 'right key',
    cw: 'knob clockwise',
    ccw: 'knob anticlockwise',
};

function refreshKeyHelp(q) {
    const rows = q.keyHelp();
    const head = q.keyHelpHeading ? q.keyHelpHeading() : {heading: '', note: ''};
    const json = JSON.stringify([rows, head]);
    if (json === view.keyHelp) return;
    view.keyHelp = json;
    const heading = head.heading || '';
    const joint = /[.:!?]$/.test(heading) ? ' ' : ': ';
    $('keyhelp-screen').textContent =
        heading && head.note ? heading + joint + head.note : heading || head.note || '';
    const body = $('keyhelp-table').tBodies[0];
    body.textContent = '';
    for (const row of rows) {
        const tr = body.insertRow();
        const th = document.createElement('th');
        th.scope = 'row';
        th.textContent = row.control || KEY_WORDS[row.key] || row.key;
        const keys = KEY_SHORTCUTS[row.key];
        if (keys) {
            const small = document.createElement('span');
            small.className = 'keys';
            small.textContent = ' (' + keys + ')';
            th.appendChild(small);
        }
        tr.appendChild(th);
        tr.insertCell().textContent = row.text;
    }
    $('keyhelp-table').hidden = rows.length === 0;
}

function refreshSliders(q) {
    const s = q.sliders();
    const reads = [];
    for (const channel of ['alt', 'asi']) {
        const c = s[channel];
        const range = $(channel + '-slider');
        const count = $(channel + '-count');
        if (!range.dragging && Number(range.value) !== c.count) range.value = c.count;
        if (document.activeElement !== count && Number(count.value) !== c.count)
            count.value = c.count;
        setText(channel + '-reading', c.reading ? 'reads ' + c.reading : '');
        if (c.reading) reads.push(c.reading);
    }
    setText('reads', reads.length ? 'reads: ' + reads.join(', ') : 'reads: not yet');
    const b = q.boxes();
    setProp('calibrate', 'checked', !!b.calibrate);
    setProp('keyfast', 'checked', !!b.keyfast);
}

// The screen's text for a screen reader, told only when it changed.
function refreshText(q) {
    const lines = q.text();
    const spoken = Array.isArray(lines) ? lines.join('\n') : String(lines || '');
    if (spoken === view.spoken) return;
    view.spoken = spoken;
    $('lcd-text').textContent = spoken || 'The LCD is blank';
}

function refresh() {
    if (!ready || document.hidden) return;
    view.stale = false;
    view.refreshed = performance.now();
    const q = api();
    attempt('Page', () => {
        refreshSliders(q);
        refreshKeyHelp(q);
        refreshText(q);
        const power = q.power();
        setText('power-state', power);
        // The rate is measured over a second; reading it more often says nothing new.
        const now = performance.now();
        if (now - view.rateShown >= 1000) {
            view.rateShown = now;
            setText(
                'rate',
                `measured: ${Number(q.rate()).toFixed(1)} ${
                    power === 'splash' ? 'frames' : 'passes'}/s`);
        }
        setLamp(q.lamp());
        if (!q.playing()) {
            const pace = String(q.pace());
            if ($('pace').value !== pace && !$('pace').disabled) $('pace').value = pace;
        }
        updatePlayControls();
    });
}

// -------------------------------------------------------------- wiring

function on(id, type, fn) { $(id).addEventListener(type, fn); }

// ---------------------------------------------------------------- lessons

const LESSONS_DONE = 'qtr5-lessons-completed';

function lessons() { return Array.isArray(window.QTR5_LESSONS) ? window.QTR5_LESSONS : []; }

// The lessons completed in this browser, by name.
function lessonsDone() {
    try {
        return new Set(JSON.parse(localStorage.getItem(LESSONS_DONE) || '[]'));
    } catch (err) {
        return new Set();
    }
}

function showLessonList() {
    const done = lessonsDone();
    const list = $('lesson-list');
    list.textContent = '';
    for (const l of lessons()) {
        const b = document.createElement('button');
        b.type = 'button';
        b.dataset.lesson = l.name;
        b.textContent = l.title;
        if (done.has(l.name)) {
            const mark = document.createElement('span');
            mark.className = 'lesson-done';
            mark.textContent = ' \u2713 completed';
            b.appendChild(mark);
        }
        b.addEventListener('mousedown', (e) => e.preventDefault());
        b.addEventListener('click', () => startLesson(l.name));
        list.appendChild(document.createElement('li')).appendChild(b);
    }
}

async function startLesson(name) {
    if (!ready) return;
    if (demo.state !== 'off') stopPlay();
    await stopPlaying();
    if (attempt('Lesson', () => api().lessonStart(name))) $('lesson-title').focus();
}

function lessonProgress(l) {
    if (l.state === 'finished') {
        if (l.completed) return `Lesson complete: all ${l.steps} steps done.`;
        if (l.failures > 0) return `Lesson ended: ${l.failures} steps did not work out.`;
        if (l.skipped > 0)
            return `Lesson ended: ${l.skipped} of ${l.steps} steps skipped. ` +
                'Restart to do them all.';
        return 'Lesson ended.';
    }
    const more = {showing: ': showing you', setting: ': setting up'}[l.state] || '';
    return `Step ${Math.max(l.step, 1)} of ${l.steps}${more}`;
}

function showLesson(l) {
    $('lesson-panel').hidden = !l;
    if (!l) return;
    setText('lesson-title', l.title);
    setText('lesson-progress', lessonProgress(l));
    setText('lesson-instruction', l.instruction);
    setText('lesson-hint', l.hint);
    $('lesson-hint').hidden = !l.hint;
    setText('lesson-explanation', l.explanation.join('\n'));
    $('lesson-showme').disabled = l.state !== 'waiting';
    $('lesson-skip').disabled = l.state !== 'waiting';
    if (l.state === 'finished' && l.completed && lessons().some((s) => s.name === l.name) &&
        !lessonsDone().has(l.name)) {
        try {
            localStorage.setItem(LESSONS_DONE, JSON.stringify([...lessonsDone(), l.name]));
        } catch (err) {
            notice('Lesson: the browser keeps no record of it: ' + err.message);
        }
        showLessonList();
    }
}

function bindLessons() {
    showLessonList();
    on('lesson-showme', 'click', () => attempt('Show me', () => api().lessonShowMe()));
    on('lesson-skip', 'click', () => attempt('Skip', () => api().lessonSkip()));
    on('lesson-restart', 'click', () => attempt('Restart', () => api().lessonRestart()));
    on('lesson-stop', 'click', () => attempt('Close lesson', () => api().lessonStop()));
}

function bindControls() {
    for (const key of KEYS) {
        const b = $(key.id);
        placeOverFace(b, key.x, key.y, KEY_RADIUS);
        bindPress(b, () => give(key.name));
    }
    placeOverFace($('knob'), KNOB.x, KNOB.y, KNOB.r);
    bindKnob();
    bindPress($('knob-cw'), () => give('cw'));
    bindPress($('knob-ccw'), () => give('ccw'));
    on('on', 'click', powerOn);
    on('off', 'click', powerOff);

    for (const channel of ['alt', 'asi']) {
        const range = $(channel + '-slider');
        range.addEventListener('input', () => setSlider(channel, Number(range.value)));
        range.addEventListener('pointerdown', () => {
            range.dragging = true;
        });
        const done = () => {
            range.dragging = false;
        };
        range.addEventListener('pointerup', done);
        range.addEventListener('pointercancel', done);
        const count = $(channel + '-count');
        count.addEventListener('change', () => {
            const v = Number(count.value);
            if (count.value === '') return;  // being typed; the next reading puts it back
            if (!Number.isInteger(v) || v < 0 || v > 4096) {
                notice(`${
                    channel === 'alt' ? 'Altitude' :
                                        'Airspeed'}: a count is a whole number from 0 to 4096`);
                refresh();
                return;
            }
            setSlider(channel, v);
        });
    }
    for (const name of ['calibrate', 'keyfast'])
        on(name, 'change', () => setBox(name, $(name).checked));

    on('pace', 'change', () => {
        view.userPace = Number($('pace').value);
        attempt('Pace', () => api().pace(view.userPace));
    });
    const look = $('look');
    LOOKS.forEach((l, i) => look.add(new Option(l.name, String(i))));
    on('look', 'change', () => setLook(Number(look.value)));
    for (const s of [1, 2, 3, 4, 5, 6, 8]) $('scale').add(new Option(s + ' ×', String(s)));
    on('scale', 'change', () => {
        view.scale = Number($('scale').value);
        layoutLcd();
    });
    on('gap', 'change', () => setGap($('gap').checked));
    on('fullscreen', 'click', () => {
        const stage = $('stage');
        if (document.fullscreenElement)
            document.exitFullscreen();
        else if (stage.requestFullscreen)
            stage.requestFullscreen().catch((err) => notice('Full screen: ' + err.message));
    });

    const list = $('flight');
    flights().forEach(
        (f, i) => list.add(new Option(f.title ? `${f.name}: ${f.title}` : f.name, String(i))));
    list.disabled = flights().length === 0;
    $('play-flight').disabled = list.disabled;
    $('demo').disabled = list.disabled;
    on('play-flight', 'click', async () => {
        const f = chosenFlight();
        if (!ready || !f) return;
        if (demo.state === 'playing') stopPlay();
        await stopPlaying();
        playScript(f);
    });
    on('demo', 'click', () => {
        if (demo.state === 'paused' && demo.script)
            resumeDemo();
        else
            startDemo(chosenFlight());
    });
    on('scenario-file', 'change', () => {
        openFiles($('scenario-file').files);
        $('scenario-file').value = '';
    });
    on('pause', 'click', pauseOrResume);
    on('stop', 'click', stopPlay);
    on('takeover', 'click', takeOver);

    bindLessons();
    on('copy-link', 'click', copyLink);
    on('save-png', 'click', savePicture);
    on('copy-png', 'click', copyPicture);

    // A mouse click leaves the keyboard with the instrument; Tab still
    // reaches every button.
    for (const b of document.querySelectorAll('button'))
        b.addEventListener('mousedown', (e) => e.preventDefault());

    const face = $('face');
    face.addEventListener('wheel', onWheel, {passive: false});
    $('instrument').addEventListener('contextmenu', (e) => e.preventDefault());
    face.addEventListener('pointerdown', () => {
        const a = document.activeElement;
        if (a && a !== document.body && !face.contains(a)) a.blur();
    });
    document.addEventListener('keydown', onKey);

    // Files dragged over the page: it shows it takes them.
    const dropping = (on) => document.body.classList.toggle('dropping', on);
    document.addEventListener('dragover', (e) => {
        if (e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files')) {
            e.preventDefault();
            e.dataTransfer.dropEffect = 'copy';
            dropping(true);
        }
    });
    document.addEventListener('dragleave', (e) => {
        if (!e.relatedTarget) dropping(false);
    });
    document.addEventListener('drop', (e) => {
        dropping(false);
        if (!e.dataTransfer || e.dataTransfer.files.length === 0) return;
        e.preventDefault();
        openFiles(e.dataTransfer.files);
    });
    window.addEventListener('hashchange', restoreFromLink);

    const table = $('shortcut-table').tBodies[0];
    for (const s of SHORTCUTS) {
        const row = table.insertRow();
        const th = document.createElement('th');
        th.scope = 'row';
        th.textContent = s.keys;
        row.appendChild(th);
        row.insertCell().textContent = s.what;
        const c = s.control && $(s.control);
        if (c) {
            c.setAttribute('aria-keyshortcuts', s.keys.split(', ')[0].replace(/^Return$/, 'Enter'));
            c.title =
                `${c.getAttribute('aria-label') || c.textContent.trim() || s.what} (${s.keys})`;
        }
    }
    $('keyhelp-title').tabIndex = -1;

    const relayout = () => layoutLcd();
    window.addEventListener('resize', relayout);
    document.addEventListener('fullscreenchange', relayout);
    if (window.ResizeObserver) new ResizeObserver(relayout).observe($('glass'));
    if (window.matchMedia) {
        // A move to a screen of another pixel ratio: the dots follow its pixels.
        const watchRatio = () => {
            const mq = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
            mq.addEventListener('change', () => {
                relayout();
                watchRatio();
            }, {once: true});
        };
        watchRatio();
    }
}

async function start() {
    drawFace();
    bindControls();
    layoutLcd();
    drawLcd(true);
    const q = api();
    if (!q || !q.ready) {
        notice('The instrument did not load: qtr5.js is missing', true);
        return;
    }
    notice('Loading the instrument…', true);
    try {
        await q.ready;
    } catch (err) {
        // Opened from disk, a browser fetches nothing beside the page.
        const hint = location.protocol === 'file:' ? '; from disk, open qtr5.html instead' : '';
        notice(
            'The instrument did not load: ' + (err && err.message ? err.message : err) + hint,
            true);
        return;
    }
    ready = true;
    notice('');
    q.addEventListener('frame', (e) => showFrame(e && e.detail !== undefined ? e.detail : e));
    q.addEventListener('lamp', (e) => {
        setLamp(e && e.detail !== undefined ? e.detail : e);
        view.stale = true;
    });
    q.addEventListener('power', () => refresh());
    // A key a scenario, a lesson's Show me or the demo gave shows on the face
    // as the visitor's own do.
    q.addEventListener('key', (e) => showPressed(e.detail));
    q.addEventListener('play', () => updatePlayControls());
    q.addEventListener('lesson', (e) => showLesson(e.detail));
    view.userPace = q.pace();
    $('pace').value = String(view.userPace);
    showFrame(q.frame());
    if (!q.running()) q.start();
    refresh();
    setInterval(() => {
        if (view.stale || performance.now() - view.refreshed >= 1000) refresh();
    }, READ_MS);
    await restoreFromLink();
    const wanted = new URLSearchParams(location.search).get('demo');
    if (wanted) {
        const i = flights().findIndex((f) => f.name === wanted || f.name === wanted + '.qtr');
        if (i < 0) {
            notice(`No flight called ${wanted} for the demo`);
        } else {
            $('flight').value = String(i);
            startDemo(chosenFlight());
        }
    }
}

// For the tests and for a page that embeds this one: what the page shows.
window.qtr5Page = {
    cell: () => view.cell,
    look: () => LOOKS[view.look].key,
    gap: () => dotGap(view.cell, view.gap),
    looks: LOOKS,
    demo: () => demo.state,
    ready: () => ready,
};

if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', start);
else
    start();
})();
