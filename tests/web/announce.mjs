// A reporter for Node's test runner that says each file, suite and test as it
// starts: the TAP reporter says nothing of one until it has ended, so a long
// one (an engine starting, a recording) would look like a silence. Its lines
// are TAP comments, "# running: NAME", beside the TAP reporter's own.
export default async function* announce(source) {
  for await (const event of source) {
    if (event.type === "test:dequeue") yield `# running: ${event.data.name}\n`;
  }
}
