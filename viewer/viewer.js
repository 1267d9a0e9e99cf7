// The page of `vexcld view`: draws each embedded mesh with the elements of every class of
// check over it, with a panel to show or hide each class, and picking of triangles. Runs in
// the page's module script after the renderer, which defines THREE.
//
// The location's hash sets the first state, for links and for headless runs:
//   #hide=KEY,KEY   classes hidden (all: every class)     #only=KEY  that class shown alone
//   #edges=1        triangle edges drawn                  #size=WxH  a canvas of that size
//   #through=1      defects drawn through the surface     #select=T  triangle T picked
//   #timing=1       the first frame's time on the console
// The element #vexcld-status holds, once the first frame is drawn, a JSON account of the
// page: its errors, the time to that frame and, per class of the first mesh, where on the
// canvas some of its elements lie.

const pageStart = performance.now();
const status = { ready: false, errors: [], firstFrameMs: null, classes: {} };
const statusElement = document.getElementById('vexcld-status');
const writeStatus = () => { statusElement.textContent = JSON.stringify(status); };
window.addEventListener('error', (event) => { status.errors.push(String(event.message)); writeStatus(); });
window.addEventListener('unhandledrejection', (event) => {
  status.errors.push(String(event.reason)); writeStatus();
});

// ---- The embedded arrays ---------------------------------------------------------------

// The bytes of a block: base64 over a raw deflate stream.
async function blockBytes(id) {
  const element = document.getElementById(id);
  if (!element) return new Uint8Array(0);
  const text = atob(element.textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Floats laid out byte plane by byte plane, lowest first.
function unpackFloats(bytes) {
  const n = bytes.length / 4;
  const joined = new Uint8Array(bytes.length);
  for (let plane = 0; plane < 4; ++plane) {
    for (let i = 0; i < n; ++i) joined[4 * i + plane] = bytes[plane * n + i];
  }
  return new Float32Array(joined.buffer);
}

// Zigzag deltas in 7-bit groups, as the command writes them.
function unpackDeltas(bytes) {
  const values = new Int32Array(bytes.length);
  let count = 0, previous = 0, value = 0, scale = 1;
  for (let i = 0; i < bytes.length; ++i) {
    const byte = bytes[i];
    value += (byte & 0x7f) * scale;
    if (byte & 0x80) { scale *= 128; continue; }
    previous += value % 2 === 1 ? -(value + 1) / 2 : value / 2;
    values[count++] = previous;
    value = 0; scale = 1;
  }
  return values.subarray(0, count);
}

// Whether a sorted list of ids holds id; of pairs (edges), whether it holds the pair a < b.
function holds(ids, id) {
  let low = 0, high = ids.length - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (ids[mid] === id) return true;
    if (ids[mid] < id) low = mid + 1; else high = mid - 1;
  }
  return false;
}
function holdsPair(pairs, a, b) {
  if (a > b) [a, b] = [b, a];
  let low = 0, high = pairs.length / 2 - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    const x = pairs[2 * mid], y = pairs[2 * mid + 1];
    if (x === a && y === b) return true;
    if (x < a || (x === a && y < b)) low = mid + 1; else high = mid - 1;
  }
  return false;
}

// ---- Colours ---------------------------------------------------------------------------

// Classes without a colour of their own take one of these, by their place in the panel.
const spareColours = [[255, 255, 255], [120, 200, 255], [255, 200, 120], [180, 255, 160]];
const data = JSON.parse(document.getElementById('vexcld-data').textContent);
const rows = data.views[0].rows;
rows.filter((row) => row.kind && !row.colour).forEach((row, i) => {
  row.colour = spareColours[i % spareColours.length];
});
const colourOf = (row) => new THREE.Color().setRGB(row.colour[0] / 255, row.colour[1] / 255,
                                                   row.colour[2] / 255, THREE.SRGBColorSpace);

// ---- Scenes ------------------------------------------------------------------------------

const canvas = document.getElementById('canvas');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true });
renderer.setPixelRatio(1);
renderer.setClearColor(0x202124);

const hash = new URLSearchParams(location.hash.slice(1));
const hidden = new Set((hash.get('hide') || '').split(',').filter(Boolean));
if (hash.get('only')) rows.forEach((row) => { if (row.key !== hash.get('only')) hidden.add(row.key); });
const state = {
  through: hash.get('through') === '1',
  edges: hash.get('edges') === '1',
};
const size = /^(\d+)x(\d+)$/.exec(hash.get('size') || '');
if (size) {
  const area = document.getElementById('views');
  Object.assign(area.style, { flex: 'none', width: `${size[1]}px`, height: `${size[2]}px` });
}
const isShown = (key) => !hidden.has('all') && !hidden.has(key);

// One mesh with its classes: the surface, drawn flat, and per class the triangles filled and
// outlined, the edges as lines, the vertices as points.
async function buildView(view, index) {
  const scene = new THREE.Scene();
  const positions = unpackFloats(await blockBytes(`v${index}-positions`));
  const corners = Uint32Array.from(unpackDeltas(await blockBytes(`v${index}-corners`)));
  const positionAttribute = new THREE.BufferAttribute(positions, 3);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', positionAttribute);
  geometry.setIndex(new THREE.BufferAttribute(corners, 1));
  // The box of the vertices triangles use: a vertex of none stays out of the frame.
  const box = new THREE.Box3();
  const point = new THREE.Vector3();
  for (let i = 0; i < corners.length; ++i) {
    box.expandByPoint(point.fromArray(positions, 3 * corners[i]));
  }
  geometry.boundingBox = box;
  geometry.boundingSphere = box.getBoundingSphere(new THREE.Sphere());
  const surface = new THREE.Mesh(geometry, new THREE.MeshPhongMaterial({
    color: 0xb4b4b4, flatShading: true, side: THREE.DoubleSide, shininess: 10,
    polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1,
  }));
  scene.add(surface);
  const wire = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({
    color: 0x303030, wireframe: true }));
  wire.visible = false;
  scene.add(wire);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x444444, 1.6));
  const light = new THREE.DirectionalLight(0xffffff, 1.4);
  scene.add(light);

  const classes = {};
  const blocks = await Promise.all(view.rows.map((row) =>
    row.kind ? blockBytes(`v${index}-${row.key}`) : null));
  view.rows.forEach((row, r) => {
    if (!row.kind) return;
    const ids = unpackDeltas(blocks[r]);
    const colour = colourOf(rows[r]);
    const objects = [];
    const subset = (indices) => {
      const part = new THREE.BufferGeometry();
      part.setAttribute('position', positionAttribute);
      part.setIndex(new THREE.BufferAttribute(indices, 1));
      return part;
    };
    if (row.kind === 'triangles') {
      const filled = new Uint32Array(3 * ids.length);
      const outline = new Uint32Array(6 * ids.length);
      ids.forEach((id, i) => {
        for (let k = 0; k < 3; ++k) {
          filled[3 * i + k] = corners[3 * (id - 1) + k];
          outline[6 * i + 2 * k] = corners[3 * (id - 1) + k];
          outline[6 * i + 2 * k + 1] = corners[3 * (id - 1) + (k + 1) % 3];
        }
      });
      objects.push(new THREE.Mesh(subset(filled), new THREE.MeshBasicMaterial({
        color: colour, side: THREE.DoubleSide })));
      objects.push(new THREE.LineSegments(subset(outline), new THREE.LineBasicMaterial({ color: colour })));
    } else if (row.kind === 'edges') {
      objects.push(new THREE.LineSegments(subset(Uint32Array.from(ids, (v) => v - 1)),
                                          new THREE.LineBasicMaterial({ color: colour })));
    } else {
      objects.push(new THREE.Points(subset(Uint32Array.from(ids, (v) => v - 1)),
                                    new THREE.PointsMaterial({ color: colour, size: 5, sizeAttenuation: false })));
    }
    // Vertices over edges over triangles, all over the surface.
    const order = { triangles: 1, edges: 2, vertices: 3 }[row.kind];
    objects.forEach((object) => { object.renderOrder = order; scene.add(object); });
    classes[row.key] = { row, ids, objects };
  });
  return { view, scene, geometry, positions, corners, surface, wire, light, classes };
}

const views = await Promise.all(data.views.map(buildView));

// ---- Camera: turn about the centre, zoom, move ----------------------------------------------

const box = new THREE.Box3();
views.forEach((v) => box.union(v.geometry.boundingBox));
const centre = box.isEmpty() ? new THREE.Vector3() : box.getCenter(new THREE.Vector3());
const radius = box.isEmpty() ? 1 : Math.max(box.getSize(new THREE.Vector3()).length() / 2, 1e-9);
const camera = new THREE.PerspectiveCamera(35, 1, radius / 100, radius * 100);
const orbit = { target: centre.clone(), distance: radius * 3.2, yaw: 0.6, pitch: 0.45 };

function placeCamera() {
  const { target, distance, yaw, pitch } = orbit;
  camera.position.set(target.x + distance * Math.cos(pitch) * Math.sin(yaw),
                      target.y + distance * Math.sin(pitch),
                      target.z + distance * Math.cos(pitch) * Math.cos(yaw));
  camera.lookAt(target);
  camera.near = Math.max(distance - radius * 2, distance / 1000);
  camera.far = distance + radius * 2;
  views.forEach((v) => v.light.position.copy(camera.position));
}

function viewport(i) {
  const width = canvas.clientWidth / views.length;
  return { x: Math.round(i * width), width: Math.round((i + 1) * width) - Math.round(i * width),
           height: canvas.clientHeight };
}

function draw() {
  const width = canvas.clientWidth, height = canvas.clientHeight;
  if (canvas.width !== width || canvas.height !== height) renderer.setSize(width, height, false);
  camera.aspect = viewport(0).width / Math.max(height, 1);
  camera.updateProjectionMatrix();
  placeCamera();
  renderer.setScissorTest(true);
  views.forEach((v, i) => {
    const port = viewport(i);
    renderer.setViewport(port.x, 0, port.width, port.height);
    renderer.setScissor(port.x, 0, port.width, port.height);
    v.wire.visible = state.edges;
    for (const [key, c] of Object.entries(v.classes)) {
      c.objects.forEach((object) => {
        object.visible = isShown(key);
        object.material.depthTest = !state.through;
      });
    }
    renderer.render(v.scene, camera);
  });
  if (status.ready) { classSamples(); writeStatus(); }
}
let pending = false;
function redraw() {
  if (pending) return;
  pending = true;
  requestAnimationFrame(() => { pending = false; draw(); });
}

let drag = null;
canvas.addEventListener('pointerdown', (event) => {
  drag = { x: event.clientX, y: event.clientY, moved: false,
           move: event.button === 2 || event.shiftKey };
  canvas.setPointerCapture(event.pointerId);
});
canvas.addEventListener('pointermove', (event) => {
  if (!drag) return;
  const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
  if (Math.abs(dx) + Math.abs(dy) > 2) drag.moved = true;
  drag.x = event.clientX; drag.y = event.clientY;
  if (drag.move) {
    const scale = 2 * orbit.distance * Math.tan(camera.fov * Math.PI / 360) / canvas.clientHeight;
    const right = new THREE.Vector3().setFromMatrixColumn(camera.matrix, 0);
    const up = new THREE.Vector3().setFromMatrixColumn(camera.matrix, 1);
    orbit.target.addScaledVector(right, -dx * scale).addScaledVector(up, dy * scale);
  } else {
    orbit.yaw -= dx * 0.008;
    orbit.pitch = Math.max(-1.55, Math.min(1.55, orbit.pitch + dy * 0.008));
  }
  redraw();
});
canvas.addEventListener('pointerup', (event) => {
  if (drag && !drag.moved) pickAt(event.offsetX, event.offsetY);
  drag = null;
});
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  orbit.distance *= Math.exp(event.deltaY * 0.001);
  redraw();
}, { passive: false });
window.addEventListener('resize', redraw);

// ---- Picking -------------------------------------------------------------------------------

const raycaster = new THREE.Raycaster();
function pickAt(x, y) {
  const i = Math.min(views.length - 1, Math.floor(x / viewport(0).width));
  const port = viewport(i);
  const pointer = new THREE.Vector2(((x - port.x) / port.width) * 2 - 1, 1 - (y / port.height) * 2);
  raycaster.setFromCamera(pointer, camera);
  const hit = raycaster.intersectObject(views[i].surface, false)[0];
  showTriangle(i, hit ? hit.faceIndex + 1 : null);
}

function showTriangle(i, id) {
  const element = document.getElementById('pick');
  const v = views[i];
  if (id === null || id < 1 || id > v.corners.length / 3) {
    element.textContent = 'No triangle there.';
    return;
  }
  const corners = [0, 1, 2].map((k) => v.corners[3 * (id - 1) + k] + 1);
  const lines = [`${v.view.file}: triangle ${id} (index ${id - 1})`];
  corners.forEach((c) => {
    const p = [0, 1, 2].map((k) => +v.positions[3 * (c - 1) + k].toPrecision(7));
    lines.push(`  vertex ${c} (index ${c - 1}): ${p.join(', ')}`);
  });
  const member = [];
  for (const c of Object.values(v.classes)) {
    const { kind, label } = c.row;
    const inside = kind === 'triangles' ? holds(c.ids, id)
      : kind === 'edges' ? [0, 1, 2].some((k) => holdsPair(c.ids, corners[k], corners[(k + 1) % 3]))
      : corners.some((corner) => holds(c.ids, corner));
    if (inside) member.push(label);
  }
  lines.push(member.length ? `classes: ${member.join(', ')}` : 'classes: none');
  element.textContent = lines.join('\n');
}

// ---- Panel -------------------------------------------------------------------------------

function cell(row, text, className) {
  const td = row.insertCell();
  if (className) td.className = className;
  if (text !== undefined) td.textContent = text;
  return td;
}

function fillPanel() {
  document.getElementById('heading').textContent = data.views.map((v) => v.file).join('  \u2192  ');
  document.getElementById('summary').textContent = data.views.map((v) =>
    `${v.file}: ${v.format}, ${v.vertices} vertices, ${v.triangles} triangles` +
    (v.defects_found ? '' : ', no defects')).join('\n');
  const classes = document.getElementById('classes');
  const figures = document.getElementById('figures');
  rows.forEach((row, r) => {
    const table = row.defect ? classes : figures;
    const tr = table.insertRow();
    tr.title = row.meaning + (row.hint ? `\nrepair: ${row.hint}` : '');
    const toggle = cell(tr);
    if (row.kind) {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = isShown(row.key);
      box.dataset.key = row.key;
      box.addEventListener('change', () => {
        if (hidden.has('all')) {
          hidden.delete('all');
          rows.forEach((other) => { if (other.kind && other.key !== row.key) hidden.add(other.key); });
        }
        if (box.checked) hidden.delete(row.key); else hidden.add(row.key);
        redraw();
      });
      toggle.append(box);
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = `rgb(${row.colour.join(',')})`;
      toggle.append(' ', swatch);
    }
    const label = cell(tr, row.label);
    if (row.kind && row.elements > 0) {
      const ids = document.createElement('div');
      ids.className = 'ids';
      const shown = row.first.map((id) => Array.isArray(id) ? `${id[0]}-${id[1]}` : id);
      ids.textContent = `${row.kind} ${shown.join(', ')}${row.elements > row.first.length ? ', \u2026' : ''}` +
        (row.drawn < row.elements ? ` (first ${row.drawn} of ${row.elements} drawn)` : '');
      label.append(ids);
    }
    data.views.forEach((v) => cell(tr, v.rows[r].figure, 'count'));
    if (row.defect && data.views.every((v) => v.rows[r].defects === 0)) tr.className = 'clean';
  });
  document.getElementById('through').checked = state.through;
  document.getElementById('through').addEventListener('change', (e) => { state.through = e.target.checked; redraw(); });
  document.getElementById('edges').checked = state.edges;
  document.getElementById('edges').addEventListener('change', (e) => { state.edges = e.target.checked; redraw(); });
  document.getElementById('about').textContent =
    `Made by vexcld view; drawn with ${data.renderer} (MIT licence, in the page's source). ` +
    'Ids are 1-based, as in the library; the index beside an id is 0-based.';
  const captions = document.getElementById('captions');
  if (views.length > 1) {
    data.views.forEach((v, i) => {
      const div = document.createElement('div');
      div.textContent = `${i === 0 ? 'before' : 'after'}: ${v.file}`;
      captions.append(div);
    });
  }
}

// Where some elements of each class of the first mesh lie in the window, in pixels from its
// top left: triangle centroids, edge midpoints, vertices.
function classSamples() {
  const v = views[0];
  const frame = canvas.getBoundingClientRect();
  const port = viewport(0);
  const point = new THREE.Vector3();
  const at = (c) => new THREE.Vector3(v.positions[3 * c], v.positions[3 * c + 1], v.positions[3 * c + 2]);
  for (const [key, c] of Object.entries(v.classes)) {
    const samples = [];
    const count = c.row.kind === 'edges' ? c.ids.length / 2 : c.ids.length;
    for (let e = 0; e < Math.min(count, 16); ++e) {
      if (c.row.kind === 'triangles') {
        point.set(0, 0, 0);
        for (let k = 0; k < 3; ++k) point.add(at(v.corners[3 * (c.ids[e] - 1) + k]));
        point.multiplyScalar(1 / 3);
      } else if (c.row.kind === 'edges') {
        point.copy(at(c.ids[2 * e] - 1)).add(at(c.ids[2 * e + 1] - 1)).multiplyScalar(0.5);
      } else {
        point.copy(at(c.ids[e] - 1));
      }
      point.project(camera);
      samples.push([Math.round(frame.left + port.x + (point.x + 1) / 2 * port.width),
                    Math.round(frame.top + (1 - point.y) / 2 * port.height)]);
    }
    status.classes[key] = { colour: c.row.colour, shown: isShown(key), samples };
  }
  status.canvas = [frame.left, frame.top, frame.width, frame.height];
}

fillPanel();
draw();
// Reading a pixel waits until the frame is drawn, not just handed to the GPU.
const gl = renderer.getContext();
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
status.firstFrameMs = Math.round(performance.now());
// With #timing=1 the moment of the first frame also goes to the console, whose log lines a
// browser run with logging stamps with the wall clock.
if (hash.get('timing') === '1') console.info(`vexcld: first frame at ${status.firstFrameMs} ms`);
status.scriptMs = Math.round(performance.now() - pageStart);
const select = Number(hash.get('select'));
if (select > 0) showTriangle(0, select);
status.pick = document.getElementById('pick').textContent;
classSamples();
status.views = views.length;
status.ready = true;
writeStatus();
