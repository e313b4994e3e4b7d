import type { ReactNode } from "react";
import { Icon } from "./Icon";
import "./widgets.css";

/** The common page frame: head with an optional back button and the title, then a scrolling body. */
export function Page({
  title,
  onBack,
  children,
  className,
}: {
  title: string;
  onBack?: () => void;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section className={className ? `page ${className}` : "page"}>
      <header className="page-head">
        {onBack && (
          <button type="button" className="back-btn" onClick={onBack}>
            <Icon name="back" size={18} />
            <span>رجوع</span>
          </button>
        )}
        <h1>{title}</h1>
      </header>
      <div className="page-body">{children}</div>
    </section>
  );
}
