// The clips come after the first frame, so that the program's download has
// the network to itself. Each goes into the program's files as a whole
// once it has come; a touch waits until all of them have come or failed,
// so that the clip it asks for is there. A clip that never comes is
// missing to the program, which says so and goes on.
'use strict';

const MimlowClips = (() => {
  const kClips = @MIMLOW_CLIPS@;
  let waiting = []; // what waits for the clips; null once they are in
  let settle;
  const settled = new Promise((resolve) => {
    settle = resolve;
  });

  async function fetchClip(path) {
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${response.status} from the server`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const file = `/${path}`;
    Module.FS.mkdirTree(file.slice(0, file.lastIndexOf('/')));
    Module.FS.writeFile(file, bytes);
  }

  return {
    settled, // resolves once every clip has come or failed
    // Fetches the clips into the program's files.
    fetchAll() {
      Promise.all(
        kClips.map((path) => fetchClip(path).catch((error) => console.warn(`clip ${path} did not come: ${error.message || error}`))),
      ).then(() => {
        const queued = waiting;
        waiting = null;
        for (const run of queued) run();
        settle();
      });
    },
    // Runs `run` once the clips are in, in the order asked.
    whenIn(run) {
      if (waiting) waiting.push(run);
      else run();
    },
  };
})();
