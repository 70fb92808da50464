// The clips come after the first frame, so that the program's download has
// the network to itself: one file, clips.pack, holds them one after the
// other. They go into the program's files once it has come; a touch waits
// until then, so that the clip it asks for is there. Clips that never come
// are missing to the program, which says so and goes on.
'use strict';

const MimlowClips = (() => {
  // Each clip's path in the program's files and in the site, and its size.
  const kClips = @MIMLOW_CLIPS@;
  let waiting = []; // what waits for the clips; null once they are in
  let settle;
  const settled = new Promise((resolve) => {
    settle = resolve;
  });

  async function fetchClips() {
    const response = await fetch('clips.pack');
    if (!response.ok) throw new Error(`${response.status} from the server`);
    const pack = new Uint8Array(await response.arrayBuffer());
    const total = kClips.reduce((sum, [, size]) => sum + size, 0);
    if (pack.length !== total) throw new Error(`${pack.length} bytes, not ${total}`);
    let at = 0;
    for (const [path, size] of kClips) {
      const file = `/${path}`;
      Module.FS.mkdirTree(file.slice(0, file.lastIndexOf('/')));
      Module.FS.writeFile(file, pack.subarray(at, at + size));
      at += size;
    }
  }

  return {
    settled, // resolves once the clips have come or failed
    // Fetches the clips into the program's files.
    fetchAll() {
      fetchClips().catch((error) => console.warn(`the clips did not come: ${error.message || error}`)).then(() => {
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
