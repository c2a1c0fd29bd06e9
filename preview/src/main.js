// The material preview page. The tool writes the page's data into it (the
// glTF of the materials with its images embedded, and one entry per
// material); this script builds one card per material and draws each
// material's sphere once with the page's one renderer. Dragging an image
// turns its sphere and draws it anew. When every card is drawn (or shows its
// placeholder) the root element gets data-preview="drawn", and
// window.norvaPreview says how it went.
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { SphereGeometry, Mesh } from 'three';

import { addNote, buildCard } from './cards.js';
import { Studio } from './studio.js';

const CARD_SIZE = 240;
// Drawing yields to the browser this often, so that the page scrolls and
// shows progress while a large library draws.
const FRAME_BUDGET_MS = 40;

const state = { cards: 0, drawn: 0, placeholders: 0, done: false, milliseconds: 0 };
window.norvaPreview = state;

function readData() {
  const block = document.getElementById('norva-preview-data');
  return JSON.parse(block.textContent);
}

function setStatus(text) {
  document.getElementById('status').textContent = text;
}

// A grey image with a dashed cross for a card that has no sphere.
function drawPlaceholder(canvas) {
  const context = canvas.getContext('2d');
  context.fillStyle = '#d5d9de';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.strokeStyle = '#8d96a0';
  context.lineWidth = Math.max(2, canvas.width / 120);
  context.setLineDash([canvas.width / 24, canvas.width / 24]);
  context.beginPath();
  context.moveTo(0, 0);
  context.lineTo(canvas.width, canvas.height);
  context.moveTo(canvas.width, 0);
  context.lineTo(0, canvas.height);
  context.stroke();
}

function parseGltf(gltf) {
  return new Promise((resolve, reject) => new GLTFLoader().parse(gltf, '', resolve, reject));
}

// The first mesh of the glTF's scene that wears each material, by the
// material's index in the glTF.
function meshesByMaterial(gltf) {
  const meshes = new Map();
  gltf.scene.traverse((object) => {
    if (!object.isMesh || Array.isArray(object.material)) return;
    const association = gltf.parser.associations.get(object.material);
    if (association && association.materials !== undefined && !meshes.has(association.materials)) {
      meshes.set(association.materials, object);
    }
  });
  return meshes;
}

async function holderFor(entry, gltf, meshes) {
  const index = entry.gltfMaterial;
  if (!gltf || !Number.isInteger(index) || index < 0) return null;
  let mesh = meshes.get(index);
  if (mesh) {
    mesh.removeFromParent();
    mesh.position.set(0, 0, 0);
    mesh.quaternion.identity();
    mesh.scale.set(1, 1, 1);
  } else {
    // The material without a mesh of its own: our own sphere wears it.
    const material = await gltf.parser.getDependency('material', index);
    mesh = new Mesh(new SphereGeometry(1, 64, 32), material);
  }
  return Studio.holderFor(mesh);
}

function makeTurnable(card, studio) {
  let last = null;
  let pending = false;
  const { canvas } = card;
  canvas.addEventListener('pointerdown', (event) => {
    if (!card.holder) return;
    last = { x: event.clientX, y: event.clientY };
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!last) return;
    card.yaw += (event.clientX - last.x) * 0.01;
    card.pitch = Math.max(-1.4, Math.min(1.4, card.pitch + (event.clientY - last.y) * 0.01));
    last = { x: event.clientX, y: event.clientY };
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      studio.draw(card.holder, card.pitch, card.yaw, canvas);
    });
  });
  const stop = () => {
    last = null;
  };
  canvas.addEventListener('pointerup', stop);
  canvas.addEventListener('pointercancel', stop);
}

function nextFrame() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

async function main() {
  const started = performance.now();
  const data = readData();
  const entries = Array.isArray(data.materials) ? data.materials : [];
  if (data.title) {
    document.title = `${data.title}: material preview`;
    document.getElementById('title').textContent = data.title;
  }
  state.cards = entries.length;

  let studio = null;
  let studioError = '';
  try {
    studio = new Studio(CARD_SIZE);
  } catch (error) {
    studioError = `This browser cannot draw with WebGL (${error.message}); the spheres are not shown.`;
  }

  const gallery = document.getElementById('gallery');
  const cards = entries.map((entry) => {
    const canvas = studio ? studio.makeCanvas() : document.createElement('canvas');
    if (!studio) {
      canvas.width = CARD_SIZE;
      canvas.height = CARD_SIZE;
    }
    canvas.style.width = `${CARD_SIZE}px`;
    canvas.style.height = `${CARD_SIZE}px`;
    const element = buildCard(entry, canvas);
    gallery.append(element);
    return { entry, element, canvas, holder: null, pitch: 0.35, yaw: -0.6 };
  });

  let gltf = null;
  let gltfError = '';
  if (studio && data.gltf) {
    try {
      gltf = await parseGltf(data.gltf);
    } catch (error) {
      gltfError = `The glTF of this page cannot be read (${error.message}); the spheres are not shown.`;
    }
  } else if (studio) {
    gltfError = 'This page holds no glTF; the spheres are not shown.';
  }
  const meshes = gltf ? meshesByMaterial(gltf) : new Map();

  let frameStart = performance.now();
  for (const card of cards) {
    let note = studioError || gltfError;
    if (!note) {
      try {
        card.holder = await holderFor(card.entry, gltf, meshes);
        if (card.holder) {
          studio.draw(card.holder, card.pitch, card.yaw, card.canvas);
          makeTurnable(card, studio);
        } else {
          note = 'The glTF holds no material for this asset; no sphere is shown.';
        }
      } catch (error) {
        card.holder = null;
        note = `The sphere cannot be drawn: ${error.message}`;
      }
    }
    if (card.holder) {
      card.element.dataset.drawn = 'sphere';
      state.drawn += 1;
    } else {
      drawPlaceholder(card.canvas);
      addNote(card.element, note);
      card.element.dataset.drawn = 'placeholder';
      state.placeholders += 1;
    }
    if (performance.now() - frameStart > FRAME_BUDGET_MS) {
      setStatus(`Drawing the materials: ${state.drawn + state.placeholders} of ${cards.length}...`);
      await nextFrame();
      frameStart = performance.now();
    }
  }

  state.milliseconds = Math.round(performance.now() - started);
  const count = `${cards.length} material${cards.length === 1 ? '' : 's'}`;
  setStatus(studioError || gltfError || `${count}. Drag a sphere to turn it.`);
  state.done = true;
  document.documentElement.dataset.preview = 'drawn';
}

main().catch((error) => {
  // The page's texts are already shown; only the drawing stopped.
  setStatus(`The preview stopped: ${error.message}`);
  state.error = String(error && error.message);
  state.done = true;
  document.documentElement.dataset.preview = 'drawn';
  console.error(error);
});
