// Runs in a worker: holds the search lines and answers queries, so that neither building them
// nor scanning them holds the page while the reader types.
import { answerSearch, type SearchMessage } from "./ayahSearch";

self.onmessage = (event: MessageEvent<SearchMessage>) => {
  const reply = answerSearch(event.data);
  if (reply) self.postMessage(reply);
};
