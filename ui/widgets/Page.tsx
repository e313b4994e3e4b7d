import type { ReactNode } from "react";
import { Icon } from "./Icon";
import "./widgets.css";

/**
 * The common page frame: head with an optional back button, the title and optional
 * actions at its end, then a scrolling body.
 */
export function Page({
  title,
  onBack,
  actions,
  children,
  className,
}: {
  title: string;
  onBack?: () => void;
  actions?: ReactNode;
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
        {actions && <div className="page-actions">{actions}</div>}
      </header>
      <div className="page-body">{children}</div>
    </section>
  );
}
