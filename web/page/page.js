// A bare page until the real one comes: the LCD on a canvas, 1 pixel a dot.
qtr5.ready.then(() => {
  const canvas = document.getElementById("lcd");
  const g = canvas.getContext("2d");
  const picture = g.createImageData(114, 64);
  let shown = null;
  function draw(frame) {
    // Most passes present the frame they found: painting it again costs more than the pass.
    if (shown && frame.every((b, i) => b === shown[i])) return;
    shown = frame;
    for (let y = 0; y < 64; ++y)
      for (let x = 0; x < 114; ++x) {
        const dark = (frame[(y >> 3) * 114 + x] >> (y & 7)) & 1;
        const at = (y * 114 + x) * 4;
        picture.data.fill(dark ? 0 : 255, at, at + 3);
        picture.data[at + 3] = 255;
      }
    g.putImageData(picture, 0, 0);
  }
  qtr5.addEventListener("frame", (e) => draw(e.detail));
  draw(qtr5.frame());
});
