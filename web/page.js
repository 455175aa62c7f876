"use strict";
// The page itself: input, the canvas, files and the clipboard. Where the streams of a message
// are, the pictures they hold, how an image becomes a picture and the stream text of a picture
// are the module's (page_module.cpp), the programs' own C++ built for the browser.

const moduleInBase64 = "@MODULE@";

const columns = 256, rows = 192;
// The most pictures shown of one message: each is a canvas, and a file of thousands of streams
// would take the browser's memory.
const mostPictures = 100;

let codec = null;
const element = id => document.getElementById(id);
const statusLine = element("status");
const picturesShown = element("pictures");
const madePicture = element("made");
const squareSwitch = element("square");

// One line says what the page did last, or what was wrong.
function say(text, problem = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("problem", problem);
}

// Each job that ends counts here, so that whoever waits for the page (its tests) sees it done.
function done() {
  document.body.dataset.jobs = String(Number(document.body.dataset.jobs || 0) + 1);
}

// ---- The module

async function startModule() {
  const bytes = Uint8Array.from(atob(moduleInBase64), c => c.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(bytes, {});
  codec = instance.exports;
}

// The module's memory is read afresh each time: it is replaced when it grows.
function moduleBytes(pointer, length) {
  return new Uint8Array(codec.memory.buffer, pointer, length);
}

// Bytes as the characters of the same codes, in pieces that a call's arguments hold.
function characters(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
  return text;
}

function moduleWords(pointer) {
  const memory = new Uint8Array(codec.memory.buffer);
  let end = pointer;
  while (memory[end] !== 0) ++end;
  return characters(memory.subarray(pointer, end));
}

// Hands bytes to the module; null when the browser grants it no memory for them.
function handOver(bytes) {
  const room = codec.message_room(bytes.length);
  if (room === 0 && bytes.length !== 0) return null;
  moduleBytes(room, bytes.length).set(bytes);
  return room;
}

// The picture that the module holds now, and its stream text.
function takePicture() {
  const pixels = new ImageData(new Uint8ClampedArray(moduleBytes(codec.picture_pixels(), columns * rows * 4)),
                               columns, rows);
  const stream = moduleBytes(codec.stream_text(), codec.stream_text_length()).slice();
  return { pixels, stream };
}

// ---- Pictures on the page

// The size of a picture pixel in screen pixels: whole ones, so that every pixel is as large as
// the next and the edges stay crisp; 5 wide to 6 high as near as whole pixels come (exactly at
// 5 x 6 and its multiples), or square; as large as the narrowest place for a picture allows,
// and no higher than the window, which then shows it whole.
function pixelBlock(canvases) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.min(...canvases.map(canvas => canvas.parentElement.clientWidth));
  const most = Math.max(1, Math.floor(width * ratio / columns));
  const tallest = Math.max(1, Math.floor(window.innerHeight * ratio / rows));
  for (let across = most; ; --across) {
    const down = squareSwitch.checked ? across : Math.max(1, Math.round(across * 6 / 5));
    if (down <= tallest || across === 1) return { across, down, ratio };
  }
}

function layOut() {
  const canvases = [...document.querySelectorAll("canvas.picture")];
  const shape = element("shape");
  if (canvases.length === 0) {
    shape.textContent = "";
    return;
  }
  const block = pixelBlock(canvases);
  for (const canvas of canvases) {
    canvas.style.width = `${columns * block.across / block.ratio}px`;
    canvas.style.height = `${rows * block.down / block.ratio}px`;
  }
  shape.textContent = `(now ${block.across} × ${block.down} screen pixels a pixel)`;
}

function pictureCanvas(pixels, label) {
  const canvas = document.createElement("canvas");
  canvas.className = "picture";
  canvas.width = columns;
  canvas.height = rows;
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", label);
  canvas.getContext("2d").putImageData(pixels, 0, 0);
  return canvas;
}

function button(text, action) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", action);
  return b;
}

// A picture with what can be done with it: saved as PNG, its stream copied or saved.
function pictureFigure(picture, title, fileName, words) {
  const figure = document.createElement("figure");
  const box = document.createElement("div");
  box.className = "picture-box";
  const canvas = pictureCanvas(picture.pixels, title);
  box.append(canvas);
  const caption = document.createElement("figcaption");
  const heading = document.createElement("div");
  heading.textContent = title;
  caption.append(heading);
  for (const line of words) {
    const p = document.createElement("div");
    p.className = "problem words";
    p.textContent = line;
    caption.append(p);
  }
  const actions = document.createElement("div");
  actions.className = "controls";
  actions.append(button("Save as PNG", () => savePng(canvas, `${fileName}.png`)),
                 button("Copy the stream", () => copyStream(picture.stream)),
                 button("Save the stream", () => saveStream(picture.stream, `${fileName}.rle`)));
  caption.append(actions);
  figure.append(box, caption);
  return figure;
}

// ---- Saving

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  say(`Saved ${name}.`);
}

// The canvas's own PNG, which holds its pixels exactly, with the pixel's shape said as rleconv
// says it (the module's pHYs chunk, after the header), unless the pixels are shown square.
function savePng(canvas, name) {
  canvas.toBlob(async blob => {
    let bytes = new Uint8Array(await blob.arrayBuffer());
    if (!squareSwitch.checked) {
      const chunk = moduleBytes(codec.shape_chunk(), codec.shape_chunk_length());
      const headerEnd = 8 + 25;  // the signature, then the header chunk
      const shaped = new Uint8Array(bytes.length + chunk.length);
      shaped.set(bytes.subarray(0, headerEnd));
      shaped.set(chunk, headerEnd);
      shaped.set(bytes.subarray(headerEnd), headerEnd + chunk.length);
      bytes = shaped;
    }
    download(new Blob([bytes], { type: "image/png" }), name);
  }, "image/png");
}

function saveStream(stream, name) {
  download(new Blob([stream], { type: "application/octet-stream" }), name);
}

async function copyStream(stream) {
  const text = characters(stream);
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Where the clipboard's interface is refused, the older way through a selection.
    const area = document.createElement("textarea");
    area.value = text;
    document.body.append(area);
    area.select();
    const copied = document.execCommand("copy");
    area.remove();
    if (!copied) {
      say("The browser did not let the page copy; save the stream instead.", true);
      return;
    }
  }
  say(`The stream is on the clipboard: ${stream.length} characters, the two ESC among them.`);
}

// ---- Showing

// Every picture stream of a message, with the words that rleconv would give for each. The
// source says where the message came from: its name at the start of a line ("The pasted text",
// or the file's), within a line, and the name its pictures are saved under.
function showMessage(bytes, source) {
  picturesShown.replaceChildren();
  if (bytes.length === 0 && source.typed) {
    say("");
    return;
  }
  const room = handOver(bytes);
  if (room === null) {
    say(`${source.name}: too large for the memory that the browser gives this page`, true);
    return;
  }
  const found = [];
  let from = 0, more = false;
  while (codec.next_stream(room, bytes.length, from)) {
    if (found.length === mostPictures) {
      more = true;
      break;
    }
    found.push({
      picture: takePicture(),
      start: codec.stream_start(),
      opened: codec.stream_opened() !== 0,
      cutShort: codec.stream_cut_short() !== 0,
    });
    from = codec.stream_after();
  }
  if (found.length === 0) {
    say(`${source.name}: ${moduleWords(codec.words_no_stream())}this page reads`, true);
    return;
  }
  const one = found.length === 1;
  const problems = [];
  picturesShown.append(...found.map((stream, index) => {
    const which = one ? source.name : `${source.name}, picture ${index + 1},`;
    const words = [];
    if (!stream.opened)
      words.push(`${source.name}: ${moduleWords(codec.words_start_before())}${stream.start}` +
                 moduleWords(codec.words_start_after()));
    if (stream.cutShort) words.push(`${which} ${moduleWords(codec.words_cut_short())}`);
    problems.push(...words);
    const title = one ? `The picture in ${source.where}` : `Picture ${index + 1} of ${found.length} in ${source.where}`;
    return pictureFigure(stream.picture, title, one ? source.saveAs : `${source.saveAs}-${index + 1}`, words);
  }));
  layOut();
  const shown = more ? `The first ${mostPictures} pictures in ${source.where}, which holds more`
                     : `${one ? "One picture" : `${found.length} pictures`} in ${source.where}`;
  if (problems.length === 1) say(problems[0], true);
  else if (problems.length > 1) say(`${shown}; ${problems.length} problems, said under the pictures.`, true);
  else say(`${shown}.`);
}

// ---- Input

let job = 0;  // a newer input makes what is still under way of an older one void

const baseName = name => name.replace(/\.[^.]*$/, "") || "picture";

// An image that the browser decodes, with its size known before its pixels are decoded; null
// when the file is no such image.
function openImage(file) {
  return new Promise(resolve => {
    const image = new Image();
    const url = URL.createObjectURL(file);
    image.onload = () => resolve(image);
    image.onerror = () => resolve(null);
    image.src = url;
  }).then(image => {
    if (image) URL.revokeObjectURL(image.src);
    return image;
  });
}

async function openFile(file) {
  const mine = ++job;
  say(`Reading ${file.name}…`);
  try {
    const loaded = await openImage(file);
    if (mine !== job) return;
    if (loaded) {
      await makeFrom(file, loaded, mine);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (mine !== job) return;
    showMessage(bytes, { name: file.name, where: file.name, saveAs: baseName(file.name) });
    element("show-heading").scrollIntoView({ block: "start" });
  } catch (error) {
    if (mine === job) say(`${file.name}: the browser could not read it (${error.message})`, true);
  } finally {
    if (mine === job) done();
  }
}

function showTyped() {
  ++job;
  const text = element("message").value;
  showMessage(new TextEncoder().encode(text), { name: "The pasted text", where: "the pasted text", saveAs: "picture", typed: true });
  done();
}

// The longest text put into the text field. A browser's text field takes some tens of megabytes
// before its tab runs out of memory, and a message of many streams is far shorter than this;
// longer text is read as a file is, and the field left empty.
const longestTyped = 8 << 20;

// Text pasted or dropped: into the field and shown, or, when it is longer than the field
// takes, shown as it is.
function takeText(text, source) {
  if (text.length <= longestTyped) {
    element("message").value = text;
    showTyped();
    return;
  }
  ++job;
  element("message").value = "";
  showMessage(new TextEncoder().encode(text), source);
  done();
}

// ---- Making

// The image being made into a picture: its pixels as the browser decoded them, its file's bytes
// (a PNG's may say the shape of its pixels), its size and name.
let image = null;

// image_to_picture's ways to two colours, in the order of its dithering.
const ditherings = ["threshold", "floyd-steinberg", "atkinson", "ordered"];

// A size that rleconv refuses, in words; null for one that it reads.
function refusedSize(width, height) {
  const side = codec.largest_image_side(), most = Number(codec.most_image_pixels());
  for (const [name, length] of [["width", width], ["height", height]])
    if (length > side) return `the ${name} ${length} is more than the ${side} that this page reads`;
  if (width * height > most) return `${width} x ${height} pixels is more than the ${most} that this page reads`;
  if (width === 0 || height === 0) return "an image of no pixels";
  return null;
}

async function makeFrom(file, loaded, mine) {
  const width = loaded.naturalWidth, height = loaded.naturalHeight;
  const refused = refusedSize(width, height);
  if (refused) {
    say(`${file.name}: ${refused}`, true);
    return;
  }
  say(`Decoding ${file.name}…`);
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
  } catch (error) {
    // A file whose header the browser read, but not its pixels: cut short or damaged.
    if (mine === job) say(`${file.name}: an image that the browser cannot decode (${error.message})`, true);
    return;
  }
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (mine !== job) return;
  image = { pixels, bytes, width: canvas.width, height: canvas.height, name: file.name, saveAs: baseName(file.name) };
  if (fitImage()) makePicture();
  element("make-heading").scrollIntoView({ block: "start" });
}

// The image handed to the module and fitted into the picture, by the choices that come before
// the two colours; false when the browser gives the module no memory for it.
function fitImage() {
  const pixelCount = image.width * image.height;
  const room = codec.image_room(pixelCount, image.bytes.length);
  if (room === 0) {
    say(`${image.name}: too large for the memory that the browser gives this page`, true);
    return false;
  }
  moduleBytes(room, pixelCount * 4).set(image.pixels);
  moduleBytes(room + pixelCount * 4, image.bytes.length).set(image.bytes);
  codec.take_image(room, image.width, image.height, image.bytes.length, element("invert").checked ? 1 : 0,
                   element("screen-pixels").checked ? 1 : 0);
  return true;
}

// The fitted image in the two colours chosen, shown with its stream.
function makePicture() {
  const kind = ditherings.indexOf(document.querySelector("input[name=dithering]:checked").value);
  const field = element("threshold");
  const percent = Math.min(100, Math.max(0, Math.round(Number(field.value) || 0)));
  codec.make_picture(kind, percent);
  const picture = takePicture();
  const label = document.createElement("label");
  label.htmlFor = "made-stream";
  label.textContent = "Its stream, ready to copy:";
  const text = document.createElement("textarea");
  text.id = "made-stream";
  text.readOnly = true;
  text.rows = 4;
  text.spellcheck = false;
  text.value = characters(picture.stream);
  madePicture.replaceChildren(pictureFigure(picture, `The picture made of ${image.name}`, image.saveAs, []),
                              label, text);
  layOut();
  say(`${image.name}: a picture made of it, its stream ${picture.stream.length} bytes.`);
}

function remake(refit) {
  if (!image) return;
  if (refit && !fitImage()) return;
  makePicture();
  done();
}

// ---- Start

async function start() {
  try {
    await startModule();
  } catch (error) {
    say(`This browser cannot run the page's WebAssembly module: ${error.message}`, true);
    return;
  }
  element("file").addEventListener("change", event => {
    const file = event.target.files[0];
    if (file) openFile(file);
  });
  element("message").addEventListener("input", showTyped);
  for (const choice of document.querySelectorAll("input[name=dithering]"))
    choice.addEventListener("change", () => remake(false));
  element("threshold").addEventListener("input", () => {
    document.querySelector("input[name=dithering][value=threshold]").checked = true;
    remake(false);
  });
  element("invert").addEventListener("change", () => remake(true));
  element("screen-pixels").addEventListener("change", () => remake(true));
  squareSwitch.addEventListener("change", layOut);
  window.addEventListener("resize", layOut);

  document.addEventListener("dragover", event => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", event => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    const file = event.dataTransfer.files[0];
    if (file) {
      openFile(file);
      return;
    }
    const text = event.dataTransfer.getData("text/plain");
    if (text) takeText(text, { name: "The dropped text", where: "the dropped text", saveAs: "picture" });
  });
  // An image on the clipboard is made into a stream wherever it is pasted; text too long for
  // the field is shown without it.
  document.addEventListener("paste", event => {
    const file = [...event.clipboardData.files].find(f => f.type.startsWith("image/"));
    if (file) {
      event.preventDefault();
      openFile(file);
      return;
    }
    const text = event.clipboardData.getData("text/plain");
    if (text.length > longestTyped) {
      event.preventDefault();
      takeText(text, { name: "The pasted text", where: "the pasted text", saveAs: "picture" });
    }
  });

  layOut();
  say("Ready: paste a stream, or open or drop a file.");
  document.documentElement.dataset.ready = "yes";
  if (element("message").value) showTyped();
}

start();
