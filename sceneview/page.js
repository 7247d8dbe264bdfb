// The page's own script: builds the 3D scene from the data the generator
// embedded, opens at the scene's camera, and serves the panel's buttons.
// "#bare" in the address hides the panel, axes and grid; "#probe" also
// writes a grid of the picture's pixels into the page, and "#probe-pick"
// names what lies at the centre as a click there would (for tests).
(function () {
  "use strict";
  var S = JSON.parse(document.getElementById("scene").textContent);
  var bare = location.hash.indexOf("bare") >= 0 || location.hash.indexOf("probe") >= 0;
  var probe = location.hash.indexOf("probe") >= 0;
  if (bare) document.body.className = "bare";

  function bytes(id) {
    var text = atob(document.getElementById(id).textContent);
    var out = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
    return out.buffer;
  }
  function floats(id) { return new Float32Array(bytes(id)); }
  function words(id) { return new Uint32Array(bytes(id)); }
  function colour(v) { return new THREE.Color(v[0], v[1], v[2]); }
  function vec(v) { return new THREE.Vector3(v[0], v[1], v[2]); }

  var view = document.getElementById("view");
  var renderer = new THREE.WebGLRenderer({ antialias: !probe, preserveDrawingBuffer: true });
  renderer.setPixelRatio(probe ? 1 : window.devicePixelRatio || 1);
  view.appendChild(renderer.domElement);
  var scene = new THREE.Scene();
  scene.background = colour(S.background);
  if (S.fog) scene.fog = new THREE.FogExp2(colour(S.fog.color), S.fog.density);

  var centre = vec(S.extent.centre);
  var radius = Math.max(S.extent.radius, 1);
  var eye = vec(S.camera.eye), look = vec(S.camera.look);
  var reach = eye.distanceTo(centre) + 6 * radius + 10;
  var camera = new THREE.PerspectiveCamera(S.camera.fov, S.camera.aspect, reach / 20000, reach * 2);
  camera.up.copy(vec(S.camera.up).normalize());
  camera.position.copy(eye);
  camera.lookAt(look);
  scene.add(camera);

  // Lights. A directional light shines from the direction it names.
  S.lights.forEach(function (l) {
    var light;
    if (l.kind === "directional") {
      light = new THREE.DirectionalLight(colour(l.color), 1);
      light.position.copy(vec(l.position).normalize().multiplyScalar(reach).add(centre));
      light.target.position.copy(centre);
      scene.add(light.target);
    } else if (l.kind === "spot") {
      light = new THREE.SpotLight(colour(l.color), 1, 0, l.angle * Math.PI / 180);
      light.position.copy(vec(l.position));
      light.target.position.copy(vec(l.target));
      scene.add(light.target);
    } else {
      light = new THREE.PointLight(colour(l.color), 1);
      light.position.copy(vec(l.position));
    }
    scene.add(light);
  });
  if (S.lights.length === 0) camera.add(new THREE.PointLight(0xffffff, 1));

  var materials = S.materials.map(function (m) {
    var gloss = Math.min(m.reflect, 1) * 0.3;
    var material = new THREE.MeshPhongMaterial({
      color: colour(m.diffuse),
      emissive: colour(m.ambient),
      specular: new THREE.Color(m.specular[0] + gloss, m.specular[1] + gloss, m.specular[2] + gloss),
      shininess: Math.max(m.specpow, gloss > 0 ? 60 : 1),
      side: THREE.DoubleSide
    });
    if (m.transp > 0) {
      material.transparent = true;
      material.opacity = Math.max(0.1, 1 - m.transp);
      material.depthWrite = false;
    }
    return material;
  });

  // This library version keeps one compiled program per material, so an
  // instanced mesh needs a material of its own.
  var instancedMaterials = [];
  function instancedMaterial(k) {
    if (!instancedMaterials[k]) instancedMaterials[k] = materials[k].clone();
    return instancedMaterials[k];
  }

  var pickable = [];
  var matrix = new THREE.Matrix4();
  S.meshes.forEach(function (m) {
    var geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.BufferAttribute(floats(m.positions), 3));
    if (m.normals) {
      geometry.setAttribute("normal", new THREE.BufferAttribute(floats(m.normals), 3));
    } else {
      geometry.computeVertexNormals();
    }
    var mesh;
    if (m.instances) {
      var placements = floats(m.instances);
      var count = placements.length / 16;
      mesh = new THREE.InstancedMesh(geometry, instancedMaterial(m.material), count);
      for (var i = 0; i < count; i++) mesh.setMatrixAt(i, matrix.fromArray(placements, i * 16));
      mesh.instanceMatrix.needsUpdate = true;
      mesh.frustumCulled = false;
      mesh.userData.placedBy = words(m.placedBy);
    } else {
      mesh = new THREE.Mesh(geometry, materials[m.material]);
    }
    mesh.userData.runs = words(m.runs);
    mesh.userData.surface = S.materials[m.material].name;
    mesh.userData.group = m.group;
    scene.add(mesh);
    pickable.push(mesh);
  });
  if (S.outline) {
    var lines = new THREE.BufferGeometry();
    lines.setAttribute("position", new THREE.BufferAttribute(floats(S.outline), 3));
    scene.add(new THREE.LineSegments(lines, new THREE.LineBasicMaterial({ color: 0xffcc00 })));
  }

  // Axes and a ground grid across the axis nearest to "up".
  var helpers = new THREE.Group();
  helpers.add(new THREE.AxesHelper(radius));
  var grid = new THREE.GridHelper(Math.pow(10, Math.ceil(Math.log10(radius * 2))), 20, 0x888888,
                                  0x555555);
  var up = camera.up;
  if (Math.abs(up.z) >= Math.abs(up.y) && Math.abs(up.z) >= Math.abs(up.x)) {
    grid.rotation.x = Math.PI / 2;
  } else if (Math.abs(up.x) > Math.abs(up.y)) {
    grid.rotation.z = Math.PI / 2;
  }
  helpers.add(grid);
  helpers.visible = !bare;
  scene.add(helpers);

  var controls = new THREE.OrbitControls(camera, renderer.domElement);
  controls.target.copy(look);
  controls.update();
  controls.saveState();

  function render() { renderer.render(scene, camera); }
  // The picture keeps the scene's aspect, as large as the window allows.
  function fit() {
    var w = window.innerWidth, h = window.innerHeight;
    if (w / h > S.camera.aspect) {
      w = Math.round(h * S.camera.aspect);
    } else {
      h = Math.round(w / S.camera.aspect);
    }
    renderer.setSize(Math.max(w, 1), Math.max(h, 1));
    render();
  }
  controls.addEventListener("change", render);
  window.addEventListener("resize", fit);

  function home() {
    controls.reset();
    camera.up.copy(vec(S.camera.up).normalize());
    camera.position.copy(eye);
    camera.lookAt(look);
    render();
  }
  function button(id, action) {
    var b = document.getElementById(id);
    if (b) b.addEventListener("click", action);
  }
  button("home", home);
  button("wire", function () {
    materials.concat(instancedMaterials).forEach(function (m) {
      if (m) m.wireframe = !m.wireframe;
    });
    render();
  });
  button("axes", function () { helpers.visible = !helpers.visible; render(); });
  button("fold", function () {
    document.getElementById("info").classList.toggle("folded");
  });
  window.addEventListener("keydown", function (event) {
    if (event.key === "Home") home();
  });

  // Clicking names the surface and the line the triangle came from.
  function line_of(runs, triangle) {
    var lo = 0, hi = runs.length / 4 - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (runs[mid * 4] <= triangle) lo = mid; else hi = mid - 1;
    }
    var r = lo * 4;
    return { file: S.files[runs[r + 1]], line: runs[r + 2] + (runs[r + 3] ? triangle - runs[r] : 0) };
  }
  var down = null;
  renderer.domElement.addEventListener("pointerdown", function (e) { down = [e.clientX, e.clientY]; });
  renderer.domElement.addEventListener("pointerup", function (e) {
    if (!down || Math.abs(e.clientX - down[0]) + Math.abs(e.clientY - down[1]) > 4) return;
    var box = renderer.domElement.getBoundingClientRect();
    pick((e.clientX - box.left) / box.width * 2 - 1, -(e.clientY - box.top) / box.height * 2 + 1);
  });
  // Names what lies under a point of the picture (x, y from -1 to 1, y up).
  function pick(x, y) {
    var at = new THREE.Vector2(x, y);
    var ray = new THREE.Raycaster();
    ray.setFromCamera(at, camera);
    var hits = ray.intersectObjects(pickable);
    var text = "Nothing there.";
    if (hits.length > 0) {
      var hit = hits[0], data = hit.object.userData, from = line_of(data.runs, hit.faceIndex);
      text = "surface " + data.surface + ": " + from.file + ", line " + from.line;
      if (data.group) {
        var k = hit.instanceId || 0, by = data.placedBy;
        text += " (in " + data.group + ", placed by " + S.files[by[2 * k]] + ", line " +
                by[2 * k + 1] + ")";
      }
    }
    document.getElementById("picked").textContent = text;
  }

  fit();

  if (probe) {
    // A 9 x 9 grid of the picture's pixels, top row first, as rrggbb.
    var gl = renderer.getContext(), size = renderer.getSize(new THREE.Vector2());
    var pixel = new Uint8Array(4), rows = [];
    for (var row = 0; row < 9; row++) {
      var cells = [];
      for (var col = 0; col < 9; col++) {
        var x = Math.floor((col + 0.5) / 9 * size.x), y = Math.floor((row + 0.5) / 9 * size.y);
        gl.readPixels(x, size.y - 1 - y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        cells.push(((1 << 24) | (pixel[0] << 16) | (pixel[1] << 8) | pixel[2]).toString(16).slice(1));
      }
      rows.push(cells.join(" "));
    }
    if (location.hash.indexOf("pick") >= 0) pick(0, 0);  // as a click at the centre
    var out = document.createElement("pre");
    out.id = "probe";
    out.textContent = rows.join("\n");
    document.body.appendChild(out);
  }
  document.getElementById("errors").textContent = window.pageProblems.join("\n");
  document.body.setAttribute("data-drawn", "yes");
})();
