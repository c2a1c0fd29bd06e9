// The studio every sphere is drawn in: one WebGL renderer for the whole page
// (browsers allow only a few contexts per page), a neutral room as the
// environment, and a checkered backdrop behind the sphere, so that a
// transparent material shows what lies behind it. Each drawing is copied
// into the card's own 2D canvas, which keeps it after the renderer moves on.
import {
  ACESFilmicToneMapping,
  Box3,
  DataTexture,
  Group,
  Mesh,
  MeshBasicMaterial,
  NearestFilter,
  PerspectiveCamera,
  PlaneGeometry,
  PMREMGenerator,
  RGBAFormat,
  SRGBColorSpace,
  Scene,
  Sphere,
  WebGLRenderer,
} from 'three';
import { RoomEnvironment } from 'three/examples/jsm/environments/RoomEnvironment.js';

const FIELD_OF_VIEW = 30; // degrees, vertical
const CAMERA_DISTANCE = 5; // in sphere radii
const BACKDROP_DISTANCE = 3; // behind the sphere's centre, in sphere radii
// Checker cells half the card wide, with a corner at its centre: the
// browser test reads the backdrop through glass by that layout.
const BACKDROP_CELLS_ACROSS = 2;
const BACKDROP_LIGHT = 205;
const BACKDROP_DARK = 120;

function checkerTexture(cells) {
  const pixels = new Uint8Array(cells * cells * 4);
  for (let y = 0; y < cells; ++y) {
    for (let x = 0; x < cells; ++x) {
      const value = (x + y) % 2 === 0 ? BACKDROP_LIGHT : BACKDROP_DARK;
      pixels.set([value, value, value, 255], (y * cells + x) * 4);
    }
  }
  const texture = new DataTexture(pixels, cells, cells, RGBAFormat);
  texture.magFilter = NearestFilter;
  texture.minFilter = NearestFilter;
  texture.colorSpace = SRGBColorSpace;
  texture.needsUpdate = true;
  return texture;
}

export class Studio {
  // size: the card image's side in CSS pixels. Throws when the browser
  // cannot make a WebGL context; the page then shows placeholders.
  constructor(size) {
    this.pixelRatio = Math.min(window.devicePixelRatio || 1, 2);
    this.size = size;
    this.renderer = new WebGLRenderer({ antialias: true, powerPreference: 'low-power' });
    this.renderer.setPixelRatio(this.pixelRatio);
    this.renderer.setSize(size, size, false);
    this.renderer.toneMapping = ACESFilmicToneMapping;
    this.renderer.outputColorSpace = SRGBColorSpace;

    this.scene = new Scene();
    const pmrem = new PMREMGenerator(this.renderer);
    const room = new RoomEnvironment();
    this.scene.environment = pmrem.fromScene(room).texture;
    room.dispose?.();
    pmrem.dispose();

    this.camera = new PerspectiveCamera(FIELD_OF_VIEW, 1, 0.1, 100);
    this.camera.position.set(0, 0, CAMERA_DISTANCE);
    this.camera.lookAt(0, 0, 0);

    // The backdrop is twice the view, so that no edge shows; an even number
    // of cells across it puts a cell corner on the view's centre.
    const distance = CAMERA_DISTANCE + BACKDROP_DISTANCE;
    const visible = 2 * distance * Math.tan((FIELD_OF_VIEW * Math.PI) / 360);
    const backdropCells = BACKDROP_CELLS_ACROSS * 2;
    const backdrop = new Mesh(
      new PlaneGeometry(visible * 2, visible * 2),
      new MeshBasicMaterial({ map: checkerTexture(backdropCells), toneMapped: false }),
    );
    backdrop.position.z = -BACKDROP_DISTANCE;
    this.scene.add(backdrop);

    this.pivot = new Group();
    this.scene.add(this.pivot);
  }

  // Fits object (a mesh of the glTF) to a sphere of radius 1 at the origin,
  // inside a holder that the drag turns.
  static holderFor(object) {
    let sphere;
    if (object.isMesh) {
      // The geometry's own sphere: a box's would shrink a sphere by its corners.
      object.geometry.computeBoundingSphere();
      sphere = object.geometry.boundingSphere.clone();
    } else {
      sphere = new Box3().setFromObject(object).getBoundingSphere(new Sphere());
    }
    const holder = new Group();
    const radius = sphere.radius > 0 && Number.isFinite(sphere.radius) ? sphere.radius : 1;
    object.position.sub(sphere.center);
    const inner = new Group();
    inner.add(object);
    inner.scale.setScalar(1 / radius);
    holder.add(inner);
    return holder;
  }

  // Draws holder turned by (pitch, yaw) and copies the image into canvas.
  draw(holder, pitch, yaw, canvas) {
    holder.rotation.set(pitch, yaw, 0);
    this.pivot.add(holder);
    try {
      this.renderer.render(this.scene, this.camera);
      const context = canvas.getContext('2d');
      context.drawImage(this.renderer.domElement, 0, 0, canvas.width, canvas.height);
    } finally {
      this.pivot.remove(holder);
    }
  }

  // A canvas for a card's image, the renderer's size in device pixels.
  makeCanvas() {
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(this.size * this.pixelRatio);
    canvas.height = Math.round(this.size * this.pixelRatio);
    return canvas;
  }
}

export const STUDIO_LAYOUT = { cellsAcross: BACKDROP_CELLS_ACROSS, light: BACKDROP_LIGHT, dark: BACKDROP_DARK };
