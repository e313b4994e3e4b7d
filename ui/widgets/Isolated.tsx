import { Fragment } from "react";

/**
 * A list such as «England، المملكة المتحدة» with each item isolated, so that a Latin name
 * keeps its place in the Arabic line instead of reordering the line around it.
 */
export function IsolatedList({ text, separator = "، " }: { text: string; separator?: string }) {
  return (
    <>
      {text.split(separator).map((item, i) => (
        <Fragment key={i}>
          {i > 0 && separator}
          <bdi>{item}</bdi>
        </Fragment>
      ))}
    </>
  );
}
